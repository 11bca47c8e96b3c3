/*
 * Carries an emulated medium between memory and its image file, and serves sector reads from that
 * file. Load fills the medium from a sealed table of contents and, on a CD, the extension block;
 * Save derives the layout anew and writes the tables back. Reads find the track in those tables
 * and turn a disc address into a file offset, so the layout must be up to date before a read.
 * changed_ decides whether Save writes the tables, and loadedCopy_ tells which copy is watched for
 * the work of other objects.
 */
#include "device/recorder/disc_image.h"

#include <algorithm>

#include "base/scope_exit.h"
#include "device/recorder/image_format.h"
#include "device/recorder/medium_properties.h"
#include "device/recorder/toc_blocks.h"
#include "device/session_probe.h"
#include "device/status_text.h"
#include "platform/os.h"
#include "runtime/report.h"

namespace ko {
namespace {

// A block that does not check out may be one that a writer is in the middle of.
constexpr Patience kForTocBlock = {.stepMilliseconds = 500, .limitMilliseconds = 5000};
// That makes five attempts with four pauses between them; the table of contents gets eleven.
constexpr Patience kForCdExtBlock = {.stepMilliseconds = 500, .limitMilliseconds = 2000};

constexpr size_t kLongestTocText = 32'766;
constexpr uint8_t kUnreadPattern = 0xA5;

// With 4 sectors of 2048 bytes taken, sector 100 and count 10 become sector 104 and count 6, and
// the buffer begins 8192 bytes further on.
void Advance(SectorReadRequest& request, uint32_t sectors, uint32_t sectorSize) {
  request.sector += sectors;
  request.count -= sectors;
  request.buffer = request.buffer.subspan(size_t{sectors} * sectorSize);
}

}  // namespace

DevStatus DiscImage::Create(MediumType type, uint16_t blockSize, uint32_t capacity) {
  KO_TRY(file_.Create());
  // Armed only after the file was created: a file that Create refuses because it already exists
  // must not be deleted.
  ScopeExit removeFile([&] { file_.Delete(); });
  // SetUpMedium keeps the identity and takes the block size from the medium, so both are set
  // before it is called.
  medium_.identity = {.version = IsCd(type) ? ImageVersion::WithCdExtension : ImageVersion::Plain, .untouched = true};
  medium_.info.blockSize = blockSize;
  KO_TRY(SetUpMedium(type, capacity, false));
  KO_TRY(Save());
  KO_TRY(Close());
  removeFile.Dismiss();
  return DevStatus::Ok;
}

DevStatus DiscImage::Close() {
  medium_ = {};
  changed_ = cdExtensionChanged_ = false;
  return file_.Close();
}

// ---- Loading

DevStatus DiscImage::Load() {
  uint64_t size = 0;
  KO_TRY(file_.GetSize(size));
  // Too short a file is turned down at once, without the wait for a writer below.
  if (size < kCdExtOffset) return kImageDamaged;

  ByteVector slot(kTocSlotSize);
  // The second copy is the fallback, read once after the first has failed for the whole wait. The
  // first is preferred because it is written first, and SaveProgress brings only that one up to
  // date.
  loadedCopy_ = 1;
  KeepTrying(kForTocBlock, [&] {
    if (!Failed(ReadTocSlot(0, slot))) loadedCopy_ = 0;
    return loadedCopy_ == 0;
  });
  if (loadedCopy_ == 1) KO_TRY(ReadTocSlot(1, slot));
  KO_TRY(DecodeTocBlock(slot, medium_));
  cdExtensionChanged_ = false;
  if (medium_.HasCdExtension()) KO_TRY(LoadCdExtension());

  medium_.info.writeProtected = file_.hasReadOnlyAttribute();
  medium_.info.readableEnd = medium_.ReadableEnd(size);
  DetectFileSystems();
  return DevStatus::Ok;
}

DevStatus DiscImage::ReadTocSlot(size_t copy, ByteVector& slot) {
  KO_TRY(file_.Read(kTocOffsets[copy], slot));
  return CheckTocSeal(slot);
}

DevStatus DiscImage::LoadCdExtension() {
  ByteVector block(sizeof(CdExtBlock));
  DevStatus status = DevStatus::Ok;
  KeepTrying(kForCdExtBlock, [&] {
    status = file_.Read(kCdExtOffset, block);
    // A file that ends before or within the block is treated like one whose seal is broken.
    if (status == DevStatus::AddressOutOfRange) status = kImageDamaged;
    if (!Failed(status) && block != sealedCdExt_) status = CheckCdExtSeal(block);
    return !Failed(status);
  });
  // Damage that outlasts the wait costs only the extension, and loading goes on. Another failure,
  // such as a read error, ends the load.
  if (status == kImageDamaged) return DropCdExtension();
  KO_TRY(status);
  KO_TRY(DecodeCdExtBlock(block, medium_));
  sealedCdExt_ = std::move(block);
  return DevStatus::Ok;
}

// The block is rewritten in place, so a cut while it was written leaves it torn; the table of contents, of which two
// copies are kept, still describes the disc. The next save writes the block whole again.
DevStatus DiscImage::DropCdExtension() {
  ReportMessage("The CD-Text and index points of the image are damaged and have been left out", MsgSeverity::Warning);
  medium_.cdText = {};
  for (ImageTrackInfo& record : medium_.records) record.indexPoints.clear();
  cdExtensionChanged_ = true;
  return DevStatus::Ok;
}

// Compares for inequality only, which is enough because every write gives the table a later time.
// A failed read counts as a change.
bool DiscImage::HasChangedOnDisk() {
  Le64 time = 0;
  return Failed(file_.Read(kTocOffsets[loadedCopy_] + offsetof(TocBlock, time), AsMutableBytes(time))) ||
         time != medium_.identity.time;
}

void DiscImage::DetectFileSystems() {
  // Goes to ReadFromTrack directly, since a probe needs the plain status and no pattern in its
  // block.
  DetectSessionFormat(medium_, medium_.LastRecordedTrack(), [&](uint32_t sector, MutableBytes block) {
    SectorReadRequest request = {sector, 1, block, SectorReadMode::UserData};
    return ReadFromTrack(request);
  });
}

// ---- Changing and saving

DevStatus DiscImage::SetUpMedium(MediumType type, uint32_t capacity, bool dropSectors) {
  medium_.SetUp(type, medium_.info.blockSize, capacity);
  // SetUp carries the old identity over, so the new id has to come after it. DataStart below
  // likewise depends on the type just set.
  RenewDeviceId();
  changed_ = cdExtensionChanged_ = true;
  return dropSectors ? file_.SetSize(medium_.DataStart()) : DevStatus::Ok;
}

// Time, object address and path go into the digest together, so two discs made at the same moment
// still get different seeds.
void DiscImage::RenewDeviceId() {
  ByteVector seed;
  Append(seed, Le64(CsGetSystemTimeAsFileTime()));
  Append(seed, Le32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this))));
  AppendBytes(seed, TextBytes(file_.path().text()));
  medium_.identity.deviceId = Md5Buffer(seed);
}

DevStatus DiscImage::AddTrack(const DevSessionTrack& entry, TrackState state, bool runOut) {
  // A recording that was cut short leaves sectors behind the last track; they must not show in the new one.
  KO_TRY(file_.SetSize(medium_.FileSize()));
  // The file was cut to the former tracks while the new one was not yet among them. The layout
  // then gives the new track its place in the file.
  medium_.AddTrack(entry, state, runOut);
  medium_.RecomputeLayout();
  changed_ = true;
  if (!entry.indexPoints.empty()) cdExtensionChanged_ = true;
  return DevStatus::Ok;
}

void DiscImage::SetCdText(StoredCdText text) {
  // Replacing no text by no text leaves the extension block as it is.
  if (text.packs.empty() && medium_.cdText.packs.empty()) return;
  medium_.cdText = std::move(text);
  cdExtensionChanged_ = true;
}

DevStatus DiscImage::Save() {
  const DiscFileSystems before = medium_.info.fileSystems;
  // The probe reads through the file offsets, so they are derived before it runs.
  medium_.RecomputeLayout();
  DetectFileSystems();
  // Writing in place changes no track, but other objects must still learn of another file system.
  if (medium_.info.fileSystems != before) changed_ = true;
  // Sectors rewritten in place change no table, but they too must be on the disk before a success.
  if (!changed_) return file_.uncommitted() ? file_.Commit() : DevStatus::Ok;

  // On failure changed_ stays set, and the next Save writes everything again.
  KO_TRY(WriteTocToFile());
  loadedCopy_ = 0;
  changed_ = cdExtensionChanged_ = false;
  return DevStatus::Ok;
}

// Leaves changed_ set, so that a later Save still writes the second copy and commits.
DevStatus DiscImage::SaveProgress() {
  if (!changed_) return DevStatus::Ok;
  medium_.RecomputeLayout();
  ByteVector block;
  return WriteFirstToc(block);
}

DevStatus DiscImage::WriteFirstToc(ByteVector& block) {
  if (!file_.IsOpenForWriting())
    return CarryResult(ReportInternalError("File not writable in VirtDev::WriteTocToFile()"));

  // Keeps the time rising even when the clock was set back: with 1000 stored and a clock at 990,
  // the new time is 1001.
  medium_.identity.time = std::max(CsGetSystemTimeAsFileTime(), medium_.identity.time + 1);
  block = EncodeTocBlock(medium_);
  KO_TRY(file_.SetSize(medium_.FileSize()));
  medium_.info.readableEnd = kNoAddress;
  // The extension goes out before the table, so whoever notices the new time finds the extension
  // that belongs to it.
  if (cdExtensionChanged_ && medium_.HasCdExtension()) {
    ByteVector extension = EncodeCdExtBlock(medium_, sealedCdExt_);
    KO_TRY(file_.Write(kCdExtOffset, extension));
    sealedCdExt_ = std::move(extension);
  }
  return file_.Write(kTocOffsets[0], block);
}

DevStatus DiscImage::WriteTocToFile() {
  ByteVector block;
  KO_TRY(WriteFirstToc(block));
  // The first copy and the sectors it speaks of are on the disk before the second copy is touched.
  KO_TRY(file_.Commit());
  KO_TRY(file_.Write(kTocOffsets[1], block));

  std::string text = EncodeTocText(medium_);
  if (text.size() > kLongestTocText) {
    return CarryResult(ReportInternalError("Table of contents too big in VirtDev::WriteTocHdrAddEntry()"));
  }
  // Written at one fixed size, the text also covers what a longer one left behind.
  text.resize(kTocTextSize);
  KO_TRY(file_.Write(0, TextBytes(text)));
  return file_.Commit();
}

// ---- Reading sectors

DevStatus DiscImage::ReadSectors(const SectorReadRequest& request, uint32_t& sectorsRead) {
  SectorReadRequest rest = request;
  DevStatus status = DevStatus::Ok;
  while (rest.count != 0) {
    // Suppose 10 sectors are asked of a DVD and the track holds 4 more: the first round takes 4
    // and fails, the second goes on at the next track. A round that takes nothing ends the loop.
    const uint32_t before = rest.count;
    status = ReadFromTrack(rest);
    // Only on a CD does every track end in sectors that cannot be read; elsewhere the next may follow at once.
    if (Failed(status) && (IsCd(medium_.info.type) || rest.count == before)) break;
  }
  sectorsRead = request.count - rest.count;
  // Sectors delivered before the failure keep their data; only the rest of the buffer is
  // overwritten.
  FillBytes(Slice(rest.buffer, 0, uint64_t{rest.count} * medium_.info.blockSize), kUnreadPattern);
  return status;
}

DevStatus DiscImage::ReadFromTrack(SectorReadRequest& request) {
  const DevMediumInfo& info = medium_.info;
  // Walks down to the last track that starts at or before the sector; an address before the first
  // track belongs to none.
  uint32_t number = info.lastTrack;
  while (info.HasTrack(number) && medium_.tracks[number].start > request.sector) --number;
  if (!info.HasTrack(number)) return DevStatus::AddressOutOfRange;

  const DevTrackEntry& track = medium_.tracks[number];
  const ImageTrackInfo& record = medium_.records[number];
  const uint32_t position = request.sector - track.start;
  if (position < record.firstWritten) return HasUserArea(info.type) ? DevStatus::AddressOutOfRange : kBlankSector;

  const bool userData = request.mode == SectorReadMode::UserData;
  if (userData && IsAudio(track.mode)) return DevStatus::IllegalMode;
  // Of 300 sectors with 200 recorded, a request for 20 at position 190 gets 10. The other 10 stay
  // in the request and make the final return a failure.
  const uint32_t count = std::min(request.count, Remainder(record.readable(), position));
  const uint32_t storedSize = SectorModeSize(track.mode);
  const uint32_t deliveredSize = userData ? info.blockSize : storedSize;
  if (uint64_t{count} * deliveredSize > request.buffer.size()) return DevStatus::BadParameter;

  // The file offset is that of the stored pre-gap, which lies before the track's start. With 150
  // such sectors of 2352 bytes, position 0 is 352,800 bytes further on.
  const uint64_t offset = record.fileOffset + (uint64_t{record.storedPreGap()} + position) * storedSize;
  if (deliveredSize == storedSize) {
    uint32_t sectors = 0;
    const DevStatus status = ReadStored(offset, storedSize, request.buffer.first(size_t{count} * storedSize), sectors);
    // Comes before the status is tested, so that sectors read ahead of a bad place still count.
    Advance(request, sectors, storedSize);
    KO_TRY(status);
  } else {
    KO_TRY(ReadUserData(offset, track.mode, count, request));
  }
  if (request.count == 0) return DevStatus::Ok;
  return HasUserArea(info.type) ? DevStatus::EndOfUserArea : kBlankSector;
}

DevStatus DiscImage::ReadUserData(uint64_t offset, SectorMode mode, uint32_t count, SectorReadRequest& request) {
  const uint32_t storedSize = SectorModeSize(mode);
  // At 2352 bytes a sector a piece holds 111, so 250 sectors are read as 111, 111 and 28.
  const uint32_t piece = std::min(count, kImageTransferSize / storedSize);
  ByteVector stored(size_t{piece} * storedSize);
  for (uint32_t done = 0; done < count; done += piece) {
    const MutableBytes buffer = Slice(MutableBytes(stored), 0, uint64_t{count - done} * storedSize);
    uint32_t sectors = 0;
    const DevStatus status = ReadStored(offset + uint64_t{done} * storedSize, storedSize, buffer, sectors);
    for (size_t i = 0; i < sectors; ++i) {
      CopyBytes(request.buffer, buffer.subspan(i * storedSize + UserDataOffset(mode), kDataSectorSize));
      Advance(request, 1, kDataSectorSize);
    }
    KO_TRY(status);
  }
  return DevStatus::Ok;
}

DevStatus DiscImage::ReadStored(uint64_t offset, uint32_t sectorSize, MutableBytes buffer, uint32_t& sectorsRead) {
  size_t count = buffer.size();
  DevStatus status = DevStatus::Ok;
  // An untouched medium has no sectors in its file, so zeros are made up here and all of them
  // count as read.
  if (medium_.identity.untouched) {
    FillBytes(buffer);
  } else {
    status = file_.Read(offset, buffer, count);
  }
  if (CarriesResult(status) && buffer.size() > sectorSize) {
    // Save what lies before the bad place.
    const MutedMessages reportedAlready;
    // Reads again sector by sector up to the first failure. Should every sector succeed this time,
    // the whole read does.
    for (count = 0; count < buffer.size(); count += sectorSize) {
      status = file_.Read(offset + count, buffer.subspan(count, sectorSize));
      if (Failed(status)) break;
    }
  }
  // Rounds down, so a sector that came only in part is not counted.
  sectorsRead = static_cast<uint32_t>(count / sectorSize);
  return status;
}

}  // namespace ko
