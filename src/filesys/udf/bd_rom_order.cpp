/*
 * Rearranges the entries of a BD-ROM tree in place, by name. OrderBdRomTree finds the two top
 * directories, puts BDMV first and CERTIFICATE behind it, and has a helper arrange the children of
 * each. Names that are missing are passed over, while any other failure of a search ends the work
 * and reaches the caller. On the way, the files directly in STREAM become real-time files.
 */
#include "filesys/udf/bd_rom_order.h"

#include <utility>

#include "base/numbers.h"
#include "filesys/udf/udf_directory.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr std::u16string_view kBdmvFiles[] = {u"index.bdmv", u"MovieObject.bdmv"};
constexpr std::u16string_view kBdmvDirectories[] = {u"PLAYLIST", u"CLIPINF", u"STREAM", u"AUXDATA",
                                                    u"META",     u"BDJO",    u"JAR",    u"BACKUP"};

// A missing entry is no failure: `found` is null then.
ResultCode LookUp(Directory& parent, std::u16string_view name, DirEntry*& found) {
  const ResultCode result = parent.FindEntryByName(name, found);
  // Only a missing name is forgiven; other errors must still stop the callers' KO_TRY.
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

ResultCode LookUpDirectory(Directory& parent, std::u16string_view name, Directory*& found) {
  DirEntry* entry = nullptr;
  KO_TRY(LookUp(parent, name, entry));
  found = entry ? entry->AsDirectory() : nullptr;
  return ResultCode::Ok;
}

void MarkRealTimeFiles(Directory& streams) {
  using enum UdfObjectType;
  for (DirEntry& child : streams.children()) {
    UdfFEICB* icb = UdfDirEntry::From(child).icb();
    if (!icb) continue;
    // A child of any other type is reported and left as it is, and the loop goes on with the next
    // one.
    if (!IsOneOf(icb->objectType(), File, FileIfNotEmpty, RealTimeFile)) {
      ReportMessage("Bad object type in UdfDirEntry::ChangeObjectType()");
      continue;
    }
    icb->SetObjectType(RealTimeFile);
    if (FsVolumeZoneData* contents = icb->dataItem()) contents->SetFlags(ZoneDataFlags::AlignToBlock);
  }
}

ResultCode OrderBdmv(Directory& bdmv) {
  DirEntry* last = nullptr;
  // Each entry goes behind the one placed before it, and the first gets null, as BDMV does in the
  // root. A missing name leaves `last` alone: without MovieObject.bdmv, PLAYLIST follows
  // index.bdmv.
  const auto placeNext = [&](DirEntry& entry) { bdmv.PlaceAfter(entry, std::exchange(last, &entry)); };
  for (const std::u16string_view name : kBdmvFiles) {
    DirEntry* entry = nullptr;
    KO_TRY(LookUp(bdmv, name, entry));
    if (entry) placeNext(*entry);
  }
  for (const std::u16string_view name : kBdmvDirectories) {
    Directory* directory = nullptr;
    KO_TRY(LookUpDirectory(bdmv, name, directory));
    if (!directory) continue;
    placeNext(directory->entry());
    if (name == u"STREAM") MarkRealTimeFiles(*directory);
  }
  return ResultCode::Ok;
}

ResultCode PlaceBackupLast(Directory& certificate) {
  DirEntry* backup = nullptr;
  KO_TRY(LookUp(certificate, u"BACKUP", backup));
  DirEntry* last = certificate.children().Last();
  // An entry that is already last must not be placed behind itself.
  if (backup && backup != last) certificate.PlaceAfter(*backup, last);
  return ResultCode::Ok;
}

}  // namespace

ResultCode OrderBdRomTree(Directory& root) {
  Directory* bdmv = nullptr;
  KO_TRY(LookUpDirectory(root, u"BDMV", bdmv));
  if (!bdmv) return ResultCode::Ok;
  Directory* certificate = nullptr;
  // Looked up before anything moves, so that a failure here leaves the order untouched.
  KO_TRY(LookUpDirectory(root, u"CERTIFICATE", certificate));

  root.PlaceAfter(bdmv->entry(), nullptr);
  KO_TRY(OrderBdmv(*bdmv));
  if (!certificate) return ResultCode::Ok;
  root.PlaceAfter(certificate->entry(), &bdmv->entry());
  return PlaceBackupLast(*certificate);
}

}  // namespace ko
