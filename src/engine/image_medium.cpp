/*
 * Imitates a blank recordable disc by means of a draft file. Mount picks a row of kModels, fills
 * facts_ from it and creates the draft; a recording then goes through BeginWrite, WrSetSession,
 * WrData or WrFileData, and CloseTrack, with position_ as the running byte offset. CloseTrack
 * settles whether the image is complete, the Cpy methods read it back, and Publish moves it over
 * the target. Closing, aborting or destroying the medium discards a draft that was not published.
 * The flags mounted_, writing_, closed_, complete_ and readingBack_ decide which step is allowed
 * next.
 */
#include "engine/image_medium.h"

#include <algorithm>
#include <utility>

#include "base/sector.h"
#include "device/recorder/medium_properties.h"
#include "device/session_layout.h"
#include "engine/zone.h"
#include "runtime/object_memory.h"
#include "runtime/report.h"

namespace ko {
namespace {

using enum MediumType;

// The emulated type is what the medium reports as its own; the requested one still decides CD
// rules, length rounding and the effect of formatting. DvdRwOverwrite, for example, poses as DvdR
// but grows in steps of 16 sectors.
struct Model {
  MediumType requested;
  MediumType emulated;
  uint32_t capacity;    // sectors
  uint32_t speed;       // kilobytes per second
  uint32_t lengthStep;  // the image grows to a multiple of this many sectors
};

constexpr uint32_t kDvdCapacity = 2'298'496;
constexpr uint32_t kSmallDvdCapacity = 716'800;

// clang-format off
constexpr Model kModels[] = {
    {CdRom,           CdR,           359'999,   9'172,  1},
    {CdR,             CdR,           359'999,   9'172,  1},
    {CdRw,            CdR,           359'999,   9'172,  1},
    {DvdRom,          DvdR,       kDvdCapacity, 21'600, 1},
    {DvdR,            DvdR,       kDvdCapacity, 21'600, 1},
    {DvdRw,           DvdR,       kDvdCapacity, 21'600, 1},
    {DvdRwOverwrite,  DvdR,       kDvdCapacity, 21'600, 16},
    {DvdPlusRw,       DvdPlusR,    2'295'104,   21'600, 16},
    {DvdPlusR,        DvdPlusR,    2'295'104,   21'600, 1},
    {DvdPlusRDl,      DvdPlusRDl,  4'173'824,   21'600, 1},
    {DvdRDl,          DvdRDl,      4'171'712,   21'600, 1},
    {DvdRam,          DvdRam,      2'236'704,   6'750,  16},
    {DvdRamWriteOnce, DvdRam,      2'236'704,   6'750,  16},
    {BdRom,           BdR,        11'826'176,   4'495,  32},
    {BdR,             BdR,        11'826'176,   4'495,  1},
    {BdRRandom,       BdRe,       11'826'176,   4'495,  32},
    {BdRe,            BdRe,       11'826'176,   4'495,  32},
    {HdDvdRom,        HdDvdR,      7'361'600,   4'568,  32},
    {HdDvdR,          HdDvdR,      7'361'600,   4'568,  32},
    {HdDvdRw,         HdDvdRw,     9'848'064,   4'568,  32},
};
// clang-format on

constexpr uint32_t kLowestLayerEndOfDvdPlusR = 262'144;

// Null for a type without a row. SetUp refuses such a type, so later calls on a mounted medium
// dereference the result unchecked.
const Model* FindModel(MediumType requested) {
  const Model* const model = std::ranges::find(kModels, requested, &Model::requested);
  return model == std::end(kModels) ? nullptr : model;
}

// Recognises a standard size in both its blank and its formatted form, so repeated calls with the
// same flag change nothing more. Another capacity, say 1,000,000 sectors, comes back as given.
uint32_t CapacityOfDvdRw(uint32_t capacity, bool formatted) {
  for (const uint32_t blank : {kDvdCapacity, kSmallDvdCapacity}) {
    if (IsOneOf(capacity, blank, blank - kDvdRwOverwriteLoss)) return formatted ? blank - kDvdRwOverwriteLoss : blank;
  }
  return capacity;
}

uint32_t SectorsPerSecond(const Model& model) {
  // The 999 allows for a speed cut to whole kilobytes. For a CD, 9,172,999 bytes over 2352 are
  // 3900 sectors, already a multiple of 75; for a DVD, 21,600,999 over 2048 are 10,547, rounded up
  // to 10,575.
  const uint32_t bytesPerSecond = model.speed * 1000 + 999;
  return RoundUp(bytesPerSecond / (IsCd(model.requested) ? kRawSectorSize : kDataSectorSize), kFramesPerSecond);
}

// A failure to write the image counts as the medium's, but for a full disk and a path that the system cannot take:
// they are the host's to mend, and the host must be able to tell them from a disc without room.
ResultCode CheckImageFile(FileError error, MsgId id, const HostPath& path) {
  if (!Failed(error)) return ResultCode::Ok;
  ReportFileError(id, path, error);
  if (IsOneOf(error, FileError::DiskFull, FileError::NameTooLong)) return MapFileError(error);
  return FirstFailure(FsMapError(SenseStatus(SenseKey::LayerError, static_cast<uint8_t>(error))), ResultCode::Write);
}

}  // namespace

FsVolumeIsoImage::~FsVolumeIsoImage() { Ignore(Close(nullptr)); }

ResultCode FsVolumeIsoImage::Mount(const HostPath* path, const koImageOptions& options) {
  if (mounted_) {
    ReportBadRequest("Image has already been mounted");
    return ResultCode::AlreadyMounted;
  }
  mounted_ = true;
  const ResultCode result = SetUp(path, options);
  if (Failed(result)) Ignore(Close(nullptr));
  return result;
}

ResultCode FsVolumeIsoImage::SetUp(const HostPath* path, const koImageOptions& options) {
  requestedType_ = MediumTypeFromApi(options.MediaType);
  const Model* const model = FindModel(requestedType_);
  if (!model || !IsOneOf(options.BlockSize, kDataSectorSize, KO_IMAGE_DEFAULT)) return ResultCode::BadParameter;
  const uint32_t capacity = options.Capacity == KO_IMAGE_DEFAULT ? model->capacity : options.Capacity;
  // Emulation comes before the path is looked at: a medium without one still has its capacity and
  // facts, but BeginWrite refuses it for want of an open file.
  Emulate(requestedType_ == DvdRwOverwrite ? CapacityOfDvdRw(capacity, true) : capacity);

  if (!path) return ResultCode::Ok;
  if (!path->Fits()) {
    ReportFileNames(*path);
    return ResultCode::NameTooLong;
  }
  path_ = *path;
  return CheckFile(draft_.Create(path_), MsgId::FileCreate, path_);
}

ResultCode FsVolumeIsoImage::Publish(ResultCode recorded) {
  // Sources that could not be read may have been recorded as zeros, as their files asked: the image is whole then.
  const bool whole = !Failed(recorded) || (recorded == ResultCode::FileRead && complete_);
  if (!whole) return recorded;
  if (!complete_ || readingBack_ || !draft_.IsOpen()) {
    return ReportInternalError("Image not complete in FsVolumeIsoImage::Publish()");
  }
  // The writer works on the draft's own file, so it has to be gone before that file is moved.
  writeBehind_.reset();
  KO_TRY(CheckImageFile(draft_.Publish(), MsgId::FileWrite, path_));
  // A FileRead result is passed on even though the image is now in place, so the caller still
  // learns of the unread sources.
  return recorded;
}

void FsVolumeIsoImage::Emulate(uint32_t capacity) {
  const Model& model = *FindModel(requestedType_);
  mediaType_ = model.emulated;
  capacity_ = capacity;

  facts_ = {};
  facts_.speeds.entries.push_back({.speed = model.speed});
  facts_.speeds.current = 0;

  DevMediumInfo& info = facts_.info;
  info.type = mediaType_;
  info.blockSize = kDataSectorSize;
  info.firstSession = info.sessions = 1;
  info.freeSectors = capacity;
  info.sectorsPerSecond = SectorsPerSecond(model);
  // A sequential medium is shown as empty and appendable. The others are shown with one session
  // that holds an open data track, number 1.
  if (IsSequential(mediaType_)) {
    info.appendable = true;
    info.capacity = capacity;
    return;
  }
  info.state = DiscState::SingleSession;
  info.firstTrack = info.lastTrack = 1;
  facts_.tracks[1] = {.session = 1,
                      .number = 1,
                      .control = TrackControl::Data | TrackControl::CopyPermitted | TrackControl::Incremental,
                      .state = TrackState::Open,
                      .mode = SectorMode::Block2048};
}

ResultCode FsVolumeIsoImage::Refresh(Window) { return mounted_ ? ResultCode::Ok : ResultCode::NotMounted; }

ResultCode FsVolumeIsoImage::Close(Window) {
  const ResultCode result = CloseFile();
  mounted_ = writing_ = closed_ = complete_ = false;
  mediaType_ = requestedType_ = Unknown;
  capacity_ = kUnknownCapacity;
  facts_ = {};
  session_ = {};
  path_ = {};
  return result;
}

// Nothing of the draft stays.
ResultCode FsVolumeIsoImage::CloseFile() {
  // The writer goes first, since it uses the file that Discard removes. A failed deletion is
  // reported but not returned, and mounted_ is left to Close, so an aborted medium stays mounted.
  writeBehind_.reset();
  readingBack_ = false;
  position_ = 0;
  const HostPath name = draft_.name();
  if (const FileError error = draft_.Discard(); Failed(error)) ReportFileError(MsgId::FileDelete, name, error);
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::CheckMounted() const { return FsMapError(mounted_ ? DevStatus::Ok : DevStatus::NoDevice); }

ResultCode FsVolumeIsoImage::CheckWriting() const {
  KO_TRY(CheckMounted());
  return FsMapError(writing_ ? DevStatus::Ok : DevStatus::NotWritable);
}

ResultCode FsVolumeIsoImage::GetLayers(Window, DevLayerInfo& layers) {
  KO_TRY(CheckMounted());
  const uint32_t half = capacity_ / 2;
  layers = {1, 0, capacity_, capacity_};
  // At the default capacity of 4,173,824 sectors the first layer of a DvdPlusRDl may end between
  // 262,144 and 2,086,912; a DvdRDl gets half the capacity for both values.
  if (mediaType_ == DvdPlusRDl) layers = {2, 1, kLowestLayerEndOfDvdPlusR, half};
  if (mediaType_ == DvdRDl) layers = {2, 1, half, half};
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::SetLayers(Window, const DevLayerInfo&) { return CheckMounted(); }

void FsVolumeIsoImage::SetFormatDisc(bool on) {
  if (requestedType_ == DvdRw) Emulate(CapacityOfDvdRw(capacity_, on));
  if (IsBluRay(requestedType_)) Emulate(on ? CapacityWithSpareAreas(capacity_) : CapacityWithoutSpareAreas(capacity_));
}

ResultCode FsVolumeIsoImage::BeginWrite(Window) {
  KO_TRY(CheckMounted());
  // An image takes one track: once CloseTrack has set closed_, the medium must be closed and
  // mounted anew before it can be written again.
  if (!file_.IsOpen() || closed_) return FsMapError(DevStatus::NotWritable);
  if (!writeBehind_) writeBehind_ = std::make_unique<WriteBehind>(file_);
  systemCopies_ = file_.CopiesItself();
  writing_ = true;
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::EndWrite(Window) {
  writing_ = false;
  return CheckMounted();
}

ResultCode FsVolumeIsoImage::WrSetSession(Window window, DevSessionParam& session) {
  KO_TRY(CheckMounted());
  if (!ClosesDisc(session.closeType) || session.tracks.size() != 1) return FsMapError(DevStatus::BadParameter);

  session_ = session;
  session_.recordingMode = RecordingMode::SessionAtOnce;
  session_.firstTrack = 1;
  session_.room = capacity_;

  DevSessionTrack& track = session_.tracks.front();
  const bool cd = IsCd(requestedType_);
  track.flags &= ~SessionTrackFlags::PreGapWritten;
  track.number = 1;
  track.start = track.gapBefore = track.runOut = 0;
  track.preGap = cd ? kPreGapSectors : 0;
  // Lengths grow to the model's step: 1000 sectors on a BdRe become 1024. The rounding is done in
  // 64 bits and capped, so a huge length cannot wrap. CloseTrack later measures the bytes sent
  // against this length.
  track.length = Saturate<uint32_t>(RoundUp<uint64_t>(track.length, FindModel(requestedType_)->lengthStep));
  if (cd) track.length = std::max(track.length, kCdMinTrackLength);
  session_.size = Saturate<uint32_t>(uint64_t{track.length} + track.postGap);
  return WrGetSession(window, session);
}

ResultCode FsVolumeIsoImage::WrGetSession(Window, DevSessionParam& session) {
  KO_TRY(CheckMounted());
  session = session_;
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::WrData(Window, const uint8_t* data, uint32_t size) {
  KO_TRY(CheckWriting());
  if (!file_.IsOpen() || closed_) return CheckImageFile(FileError::BadHandle, MsgId::FileWrite, path_);
  const uint64_t offset = position_;
  position_ += size;
  // Null data stands for zeros: the position moves and nothing is written. The gap reads as zeros
  // once later data, or the SetSize in CloseTrack, extends the file past it.
  if (!data) return ResultCode::Ok;
  const FileError error =
      writeBehind_ ? writeBehind_->Write(offset, {data, size}) : file_.WriteAt(offset, {data, size});
  return CheckImageFile(error, MsgId::FileWrite, path_);
}

ResultCode FsVolumeIsoImage::WrFileData(Window, const File& source, uint64_t sourceOffset, uint32_t size, bool& sent) {
  sent = false;
  KO_TRY(CheckWriting());
  if (!file_.IsOpen() || closed_) return CheckImageFile(FileError::BadHandle, MsgId::FileWrite, path_);
  if (!CopiesFiles()) return ResultCode::Ok;
  uint64_t copied = 0;
  KO_TRY(CheckImageFile(writeBehind_->Copy(source, sourceOffset, position_, size, copied), MsgId::FileWrite, path_));
  // The position moves only for a complete copy. If 40,000 of 65,536 bytes were copied, sent stays
  // false and the position stays put, so WrData can send the whole piece again over the partial
  // one.
  sent = copied == size;
  if (sent) position_ += size;
  return ResultCode::Ok;
}

// A failed write of the thread is answered here, at the latest.
ResultCode FsVolumeIsoImage::DrainWrites() {
  return writeBehind_ ? CheckImageFile(writeBehind_->Drain(), MsgId::FileWrite, path_) : ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::CloseTrack(Window) {
  KO_TRY(CheckWriting());
  // Writes still under way must land before the size is set. A failure here returns before closed_
  // is set.
  KO_TRY(DrainWrites());
  closed_ = true;
  const uint64_t size = std::exchange(position_, 0);
  // A track of 1024 sectors of 2048 bytes is complete at exactly 2,097,152 bytes; with fewer or
  // more, Publish refuses the image.
  complete_ = !session_.tracks.empty() &&
              size == uint64_t{session_.tracks.front().length} * SectorModeSize(session_.tracks.front().mode);
  // Adds the zeros at the end of the track, which so far have only moved the position.
  KO_TRY(CheckImageFile(file_.SetSize(size), MsgId::FileWrite, path_));
  // Success comes only once the bytes are on the disk. The draft stays open, for it may have no name to be opened by:
  // it is read back and published through the same file.
  return CheckImageFile(file_.Commit(), MsgId::FileWrite, path_);
}

ResultCode FsVolumeIsoImage::AbortWrite(Window) { return CloseFile(); }

ResultCode FsVolumeIsoImage::CpyOpenDev(Window) {
  KO_TRY(CheckMounted());
  if (!file_.IsOpen()) return CheckFile(FileError::BadHandle, MsgId::FileOpen, path_);
  if (!closed_) return ResultCode::Busy;
  // Publish refuses while this is set, so CpyCloseDev has to follow, also after CpyVerifyTracks,
  // which opens but does not close.
  readingBack_ = true;
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::CpyVerifyTracks(Window window, const DevReadTracksParam& param,
                                             const DevReadCallback& callback) {
  KO_TRY(CpyOpenDev(window));
  if (!param.selection.all && param.selection.tracks != TrackSelection::Only(1).tracks) {
    return ReportInternalError("Illegal track selected in FsVolumeIsoImage::CpyVerifyTracks()");
  }
  if (param.withEcc || param.raw) {
    return ReportInternalError("Illegal options selected in FsVolumeIsoImage::CpyVerifyTracks()");
  }

  const DioBuffer buffer(kRecBufferSize);
  DevReadReport report;
  report.track = 1;
  for (; !report.last; report.firstSector += report.sectors) {
    size_t count = 0;
    // Widened before multiplying, because 2,097,152 sectors already make 4 GiB, more than 32 bits
    // hold.
    const uint64_t offset = uint64_t{report.firstSector} * kDataSectorSize;
    if (const ResultCode failure = CheckFile(file_.ReadAt(offset, buffer.bytes(), count), MsgId::FileRead, path_);
        Failed(failure)) {
      // As a drive does: the reader hears that the sector cannot be read, and reading ends there.
      Ignore(callback(
          {.track = report.track, .firstSector = report.firstSector, .status = CarryResult(failure), .last = true}));
      return failure;
    }
    report.sectors = static_cast<uint32_t>(count / kDataSectorSize);
    report.data = buffer.bytes().first(RoundDown(count, kDataSectorSize));
    // A read that does not fill the buffer marks the end of the file. If the image ends exactly
    // with a full buffer, one more read gets nothing and the callback receives an empty last
    // report.
    report.last = count < buffer.size();
    if (const DevReadAnswer answer = callback(report); answer != DevReadAnswer::Continue) return ResultOfAnswer(answer);
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeIsoImage::CpyCloseDev(Window) {
  readingBack_ = false;
  return ResultCode::Ok;
}

}  // namespace ko
