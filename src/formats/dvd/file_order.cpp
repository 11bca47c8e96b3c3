/*
 * Moves a disc's standard directories and files to the front, both in their parent directories and
 * in the queues of data to be laid out. The two entry points bring the known directories to the
 * head of the UDF root, then order each one that exists. An EntryChain links entry behind entry
 * and requeues each File Entry in the same step. Title-set files are sorted by the places their
 * names get from file_names.h, HD DVD's advanced files by patterns. A missing directory or file is
 * not an error.
 */
#include "formats/dvd/file_order.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "filesys/iso/priorities.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_directory.h"
#include "formats/dvd/file_names.h"
#include "runtime/names.h"
#include "volume/vol_dir_entry.h"

namespace ko {
namespace {

// The files of HD DVD's advanced content, in their order on the disc.
struct AdvancedGroup {
  std::u16string_view pattern;
  DataPriority orderKey;
  bool alwaysAligned;  // a backup never shares an ECC block with what it backs up
};

// These keys lie behind those of the title sets, whose highest is 2010 + 510 * 4 + 3 = 4053, for
// the backup of set 511. HVA00001.BUP has to stand before "*.BUP", which would match it too.
constexpr AdvancedGroup kAdvancedGroups[] = {{u"HVA00001.VTI", 5000, false},
                                             {u"*.MAP", 5001, false},
                                             {u"*.EVO", 5002, false},
                                             {u"HVA00001.BUP", 5003, true},
                                             {u"*.BUP", 5004, true}};
constexpr DataPriority kAdvancedObjectsKey = 5010;

// `found` is null, and the result Ok, when there is no such entry.
ResultCode FindIfPresent(Directory& directory, std::u16string_view name, DirEntry*& found) {
  const ResultCode result = directory.FindEntryByName(name, found);
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

// The File Entries all get the same priority, so only the order of the calls can set them apart.
void AdvanceFileEntry(DirEntry& entry) {
  if (UdfFEICB* icb = UdfDirEntry::From(entry).icb()) Requeue(*icb, udf_priority::kRoot);
}

void AdvanceDirectory(Directory& directory) {
  AdvanceFileEntry(directory.entry());
  Requeue(*directory.entry().dataItem(), udf_priority::kRoot);
}

// Builds up the front of a UDF directory, one entry behind the other.
class EntryChain {
 public:
  explicit EntryChain(Directory& directory) : directory_(directory) { AdvanceDirectory(directory); }

  // In the order of the sets' files, set by set, those of the sets up to the highest number in use. Of up to 512 sets
  // of up to some 200 names each only those that the directory has are looked up.
  ResultCode AppendSetFiles(uint32_t titleSets, std::optional<dvd::FilePlace> (*placeOf)(std::u16string_view)) {
    // Names are copied, and the list is walked to its end, before anything moves, because Append
    // relinks the entries that this loop steps through. A name that cannot be read thus ends the
    // call with the entries still in their old order.
    std::vector<std::pair<dvd::FilePlace, std::u16string>> present;
    const EntryList& children = directory_.children();
    for (const DirEntry* entry = children.First(); entry; entry = children.Next(*entry)) {
      EntryName name;
      KO_TRY(entry->GetName(name));
      MakeUpperCase(name);
      const std::optional<dvd::FilePlace> place = placeOf(name.view());
      // With `titleSets` 2, VTS_01_1.VOB is kept at place {1, 2} and VTS_03_0.IFO is passed over.
      // Set 0, the managers, passes whatever the count.
      if (place && place->titleSet <= titleSets) present.emplace_back(*place, name.view());
    }
    std::ranges::sort(present, {}, &std::pair<dvd::FilePlace, std::u16string>::first);
    for (auto at = present.begin(); at != present.end(); ++at) {
      // Equal places come from names that differ only in case. Both are the same upper-case string
      // by now, so a second lookup would ask for an entry that is already placed.
      if (at != present.begin() && at[-1].first == at->first) continue;
      DirEntry* entry = nullptr;
      KO_TRY(FindIfPresent(directory_, at->second, entry));
      if (entry) Append(*entry);
    }
    return ResultCode::Ok;
  }

  // Only the first file of the group is aligned.
  ResultCode Append(const AdvancedGroup& group, bool align) {
    const EntryList& children = directory_.children();
    // Starting behind `last_` keeps files that a set or an earlier group has placed out of reach
    // of a wider pattern.
    for (DirEntry* next = last_ ? children.Next(*last_) : children.First(); next;) {
      // The successor is fetched before the entry moves, since its neighbour is a different one
      // afterwards. With L placed last and X and Y matching, L a X b Y becomes L X Y a b.
      DirEntry& entry = *std::exchange(next, children.Next(*next));
      EntryName name;
      KO_TRY(entry.GetName(name));
      MakeUpperCase(name);
      if (!MatchWildcardW(name.view(), group.pattern)) continue;

      Append(entry);
      FsVolumeZoneData* contents = entry.IsDirectory() ? nullptr : entry.dataItem();
      // Such a match still takes its position in the directory, but it neither gets the group's
      // key nor uses up the alignment.
      if (!contents || !contents->zone() || contents->Has(ZoneDataFlags::Recorded)) continue;
      contents->SetFlags(ZoneDataFlags::AlignToBlock, std::exchange(align, false));
      Requeue(*contents, group.orderKey);
    }
    return ResultCode::Ok;
  }

 private:
  void Append(DirEntry& entry) {
    AdvanceFileEntry(entry);
    directory_.PlaceAfter(entry, std::exchange(last_, &entry));
  }

  Directory& directory_;
  DirEntry* last_ = nullptr;
};

ResultCode FindSubdirectory(Directory& parent, std::u16string_view name, Directory*& found) {
  DirEntry* entry = nullptr;
  KO_TRY(FindIfPresent(parent, name, entry));
  found = entry ? entry->AsDirectory() : nullptr;
  return ResultCode::Ok;
}

// Makes those of the two directories that exist the first entries of the root.
ResultCode LeadRootWith(Directory& root, std::u16string_view firstName, std::u16string_view secondName,
                        Directory*& first, Directory*& second) {
  KO_TRY(FindSubdirectory(root, firstName, first));
  KO_TRY(FindSubdirectory(root, secondName, second));
  // Each goes to the very front, so the second directory is placed before the first and ends up
  // behind it.
  for (Directory* directory : {second, first}) {
    if (directory) root.PlaceAfter(directory->entry(), nullptr);
  }
  return ResultCode::Ok;
}

ResultCode AdvanceIsoDirectories(Directory& root) {
  for (const std::u16string_view name : {dvd::kAudioDirectory, dvd::kVideoDirectory}) {
    Directory* directory = nullptr;
    KO_TRY(FindSubdirectory(root, name, directory));
    if (directory) Requeue(*directory->entry().dataItem(), iso_priority::kPrimary.root);
  }
  return ResultCode::Ok;
}

ResultCode OrderVideoDirectory(Directory& directory, uint32_t titleSets) {
  EntryChain chain(directory);
  return chain.AppendSetFiles(titleSets, dvd::VideoFilePlaceOf);
}

ResultCode OrderAudioDirectory(Directory& directory, uint32_t titleSets) {
  EntryChain chain(directory);
  return chain.AppendSetFiles(titleSets, dvd::AudioFilePlaceOf);
}

ResultCode OrderHdVideoDirectory(Directory& directory, uint32_t titleSets, bool alignToBlocks) {
  EntryChain chain(directory);
  // Advanced names such as HVA00001.BUP get no place here, as "A00" is no set number. The groups
  // pick them up and continue the same chain.
  KO_TRY(chain.AppendSetFiles(titleSets, dvd::HdFilePlaceOf));
  for (const AdvancedGroup& group : kAdvancedGroups) KO_TRY(chain.Append(group, alignToBlocks || group.alwaysAligned));
  return ResultCode::Ok;
}

void OrderAdvancedObjects(Directory& directory) {
  AdvanceDirectory(directory);
  UdfDirectory::From(directory).SetTreePriority(udf_priority::kRoot);
  UdfDirectory::From(directory).SetFilePriority(kAdvancedObjectsKey);
}

}  // namespace

ResultCode OrderDvdFiles(const VolDirEntry& root, uint32_t titleSets, uint32_t audioTitleSets) {
  if (root.isoDirectory()) KO_TRY(AdvanceIsoDirectories(*root.isoDirectory()));
  if (!root.udfDirectory()) return ResultCode::Ok;

  Directory* video = nullptr;
  Directory* audio = nullptr;
  KO_TRY(LeadRootWith(*root.udfDirectory(), dvd::kVideoDirectory, dvd::kAudioDirectory, video, audio));
  if (video) KO_TRY(OrderVideoDirectory(*video, titleSets));
  return audio ? OrderAudioDirectory(*audio, audioTitleSets) : ResultCode::Ok;
}

ResultCode OrderHdDvdFiles(const VolDirEntry& root, uint32_t titleSets, bool alignToBlocks) {
  if (!root.udfDirectory()) return ResultCode::Ok;

  Directory* video = nullptr;
  Directory* objects = nullptr;
  KO_TRY(LeadRootWith(*root.udfDirectory(), dvd::kHdVideoDirectory, dvd::kAdvancedDirectory, video, objects));
  if (video) KO_TRY(OrderHdVideoDirectory(*video, titleSets, alignToBlocks));
  if (objects) OrderAdvancedObjects(*objects);
  return ResultCode::Ok;
}

}  // namespace ko
