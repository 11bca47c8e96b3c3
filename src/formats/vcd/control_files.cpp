/*
 * Builds the contents of each control file in memory from the volume's titles, menus and play
 * sequence. The base class drives nothing by itself: Place builds the contents to learn their
 * size, and Write builds them again, when the addresses are final, and sends them out in sectors.
 * Both go through BuildContents, which picks the builder by file code. The scheme holds only while
 * a builder's output size does not depend on addresses.
 */
#include "formats/vcd/control_files.h"

#include "filesys/iso/iso_file_set.h"
#include "formats/vcd/control_records.h"
#include "formats/vcd/stream_rules.h"
#include "formats/vcd/video_cd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

ControlFileHeader MakeHeader(std::string_view signature, VideoCdFormat format) {
  ControlFileHeader header{};
  // Copies at most eight characters and adds no terminator. The signatures passed in this file
  // fill the field exactly.
  signature.copy(header.signature, sizeof header.signature);
  // Version 1.1 discs and Super Video CDs both carry version 1, and the profile below tells them
  // apart: 1 for the former, 0 for the latter.
  header.version = format.IsVersion1() || format.IsSuperVideoCd() ? 1 : 2;
  header.profile = format.IsVersion1() ? 1 : 0;
  return header;
}

void DescribeTitles(const VideoCdVolume& disc, InfoRecord& info) {
  for (size_t i = 0; i < disc.titles().size(); ++i) {
    // One bit for each title, lowest bit first: the title at index 10 sets bit 2 of byte 1. The 13
    // bytes hold 104 bits, enough for the 98 titles allowed.
    if (disc.titles()[i]->GetContentCode() & kPalContent) info.palTitles[i / 8] |= 1 << (i % 8);
  }
  if (disc.startsWithList2()) info.status |= InfoRecord::kStartWithList2;
  if (disc.startsWithTrack3()) info.status |= InfoRecord::kStartWithTrack3;
}

// Needs at least one menu, because it takes the address of the first; BuildInfo checks that.
void DescribeMenus(const VideoCdVolume& disc, InfoRecord& info) {
  info.playSequenceSize = static_cast<uint32_t>(disc.playSequence().bytes.size());
  // List ids run from 1 without gaps, so the number of offsets is also the last id.
  info.lastListId = static_cast<uint16_t>(disc.playSequence().offsets.size());
  info.firstSegment = AddressOfSector(disc.menus().front()->GetSectorAddress());
  uint16_t count = 0;
  for (const auto& menu : disc.menus()) {
    // A menu takes one element for each of its segments, and those after its first are marked as
    // continued. Menus of two and one segments give code, code with the mark, code, and a count of
    // 3.
    for (uint32_t i = 0; i < menu->segments(); ++i) {
      info.segmentContents[count++] = menu->GetContentCode() | (i == 0 ? 0 : kContinuedContent);
    }
  }
  info.segmentCount = count;
}

void BuildInfo(const VideoCdVolume& disc, ByteVector& contents) {
  const VideoCdFormat format = disc.videoCdFormat();
  InfoRecord info{};
  info.header = MakeHeader(format.IsSuperVideoCd() ? kSuperVideoCdSignature : kVideoCdSignature, format);
  IsoConvertChars(*disc.isoFileSet(), disc.params().volumeId, IsoCharacters::D, info.albumId);
  info.volumeCount = static_cast<uint16_t>(disc.params().setSize);
  info.volumeNumber = static_cast<uint16_t>(disc.params().sequenceNumber);
  // On version 1 discs the title bits and status flags stay zero from the initialisation above.
  if (!format.IsVersion1()) DescribeTitles(disc, info);
  if (!disc.menus().empty()) DescribeMenus(disc, info);
  if (!disc.menus().empty() || format.IsSuperVideoCd()) info.offsetUnit = kPsdOffsetUnit;
  Append(contents, info);
}

void BuildEntries(const VideoCdVolume& disc, ByteVector& contents) {
  EntriesRecord record{};
  record.header = MakeHeader(kEntriesSignature, disc.videoCdFormat());
  uint16_t count = 0;
  for (const auto& title : disc.titles()) {
    for (const uint32_t sector : title->GetEntries()) {
      record.entries[count++] = {ToBcd(title->zone()->trackNumber()), AddressOfSector(sector)};
    }
  }
  record.count = count;
  Append(contents, record);
}

// Indexed by list id, of which there is no 0.
void BuildListOffsetTable(const VideoCdVolume& disc, ByteVector& contents) {
  Append(contents, Be16(0));
  for (const uint16_t offset : disc.playSequence().offsets) Append(contents, Be16(offset));
  // Cuts or pads the table to its fixed 65536 bytes, which is slot 0 and 32767 lists. List n is
  // found at byte 2n.
  contents.resize(kListOffsetTableSize, static_cast<uint8_t>(kNoPsdOffset));
}

ResultCode BuildSearch(const VideoCdVolume& disc, ByteVector& contents) {
  // Summed in 64 bits and checked before it is narrowed to the header's 16-bit field.
  uint64_t count = 0;
  for (const auto& title : disc.titles()) count += title->GetScanPointCount();
  if (count == 0 || count > SearchHeader::kMaxPoints) {
    return ReportFailure("Illegal no. of scan Points for a (Super) Video CD volume", ResultCode::BadRequest);
  }
  Append(contents, SearchHeader{MakeHeader(kSearchSignature, disc.videoCdFormat()), static_cast<uint16_t>(count), 1});
  for (const auto& title : disc.titles()) {
    for (const uint32_t sector : title->GetScanPoints()) Append(contents, AddressOfSector(sector));
  }
  return ResultCode::Ok;
}

void BuildTracks(const VideoCdVolume& disc, ByteVector& contents) {
  Append(contents,
         TracksHeader{MakeHeader(kTracksSignature, disc.videoCdFormat()), static_cast<uint8_t>(disc.titles().size())});
  // Two passes over the titles, because all times precede all content codes. Two titles give 11 +
  // 2 * 3 + 2 = 19 bytes.
  for (const auto& title : disc.titles()) {
    // Rounded up, so that a started frame counts as a whole one; a time too long for 32 bits is
    // capped.
    const auto frames = Saturate<uint32_t>(DivideRoundingUp(title->stream().duration, kTicksPerSector));
    Append(contents, Msf::FromFrames(frames).EncodeBcd());
  }
  for (const auto& title : disc.titles()) contents.push_back(title->GetContentCode());
}

void BuildContentList(const VideoCdVolume& disc, ByteVector& contents) {
  const std::string directory = ko_wctmb(disc.videoCdFormat().trackDirectory());
  // Description 0 belongs to the disc and description n to title n, which is why the number is
  // raised before use.
  std::string text = "[DISK]\r\n" + disc.description(0);
  uint32_t number = 0;
  for (const auto& title : disc.titles()) {
    ++number;
    text += Format("\r\n[Track_%u]\r\n", number) + disc.description(number);
    text += Format("Path=?:\\%s\\%s\r\n", directory.c_str(), ko_wctmb(title->GetName()).c_str());
  }
  AppendBytes(contents, TextBytes(text));
}

}  // namespace

VideoCdControlFile::VideoCdControlFile(VideoCdVolume& volume, VideoCdFileCode code)
    : VideoCdBaseFile(volume, code), disc_(volume) {}

// Expects an empty vector, as most builders append to it. Only the search file can fail.
ResultCode VideoCdControlFile::BuildContents(ByteVector& contents) const {
  switch (code()) {
    case VideoCdFileCode::Info: BuildInfo(disc_, contents); break;
    case VideoCdFileCode::Entries: BuildEntries(disc_, contents); break;
    case VideoCdFileCode::Lot: BuildListOffsetTable(disc_, contents); break;
    case VideoCdFileCode::Psd: contents = disc_.playSequence().bytes; break;
    case VideoCdFileCode::Search: return BuildSearch(disc_, contents);
    case VideoCdFileCode::Tracks: BuildTracks(disc_, contents); break;
    case VideoCdFileCode::Plv: BuildContentList(disc_, contents); break;
  }
  return ResultCode::Ok;
}

ResultCode VideoCdControlFile::Place(Window) {
  ByteVector contents;
  // Built only for the size; addresses inside may still change before Write.
  KO_TRY(BuildContents(contents));
  return PlaceWithSize(contents.size());
}

ResultCode VideoCdControlFile::Write(Window window) {
  ByteVector contents;
  KO_TRY(BuildContents(contents));
  // Sectors were reserved for the size found by Place. Contents that have grown or shrunk since,
  // for instance by a title's scan points, must not be written into that space.
  if (contents.size() != size()) return ReportInternalError("Inconsistency detected in VideoCdControlFile::Write()");
  return SendSectors(window, [&](uint64_t position, MutableBytes data) {
    CopyBytes(data, Slice(Bytes(contents), position));
    return ResultCode::Ok;
  });
}

}  // namespace ko
