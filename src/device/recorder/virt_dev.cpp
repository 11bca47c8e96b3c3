// The life of an image recorder: making, opening and closing its image, write mode, reading and erasing.
#include "device/recorder/virt_dev.h"

#include <new>
#include <utility>

#include "base/scope_exit.h"
#include "device/recorder/medium_properties.h"
#include "device/status_text.h"

namespace ko {
namespace {

// Whether an erase of less than the whole medium would find nothing to undo. The recorder does no more than that.
bool IsErasedAlready(const DevMedium& medium, EraseKind kind) {
  const bool empty = !medium.info.hasTracks();
  const bool openSession = medium.info.appendable && medium.HasTrackInOpenSession();
  switch (kind) {
    case EraseKind::UnreserveTrack:
      return (empty && medium.info.appendable) || (openSession && medium.HasInvisibleTrack());
    case EraseKind::ReopenSession: return empty || openSession;
    case EraseKind::Session: return empty;
    default: return false;
  }
}

}  // namespace

VirtDev::VirtDev(HostPath path) : DevObject(DevKind::ImageRecorder, ImageRecorderDesc()), image_(std::move(path)) {}

VirtDev::~VirtDev() {
  try {
    Ignore(Close(nullptr));
  } catch (const std::bad_alloc&) {
    // The image stays as it was last saved.
  }
}

DevStatus VirtDev::MakeFile(MediumType type, uint32_t blockSize, uint32_t capacity) {
  const std::lock_guard lock(mutex_);
  if (!image_.file().path().Fits()) return DevStatus::NotPossible;
  if (image_.file().IsOpen()) return CarryResult(ResultCode::Busy);

  const std::optional<uint32_t> usual = DefaultCapacity(type);
  if (!usual || !IsOneOf(blockSize, KO_IMAGE_DEFAULT, kDataSectorSize) || capacity == 0) {
    return CarryResult(ResultCode::BadParameter);
  }
  if (capacity == KO_IMAGE_DEFAULT) capacity = *usual;
  return image_.Create(type, kDataSectorSize, RecorderCapacityFor(type, capacity));
}

DevStatus VirtDev::MakeCopyOfObject(Window /*window*/, std::unique_ptr<DevObject>& copy) {
  const std::lock_guard lock(mutex_);
  auto recorder = std::make_unique<VirtDev>(image_.file().path());
  recorder->TakeOptionsFrom(*this);
  copy = std::move(recorder);
  return DevStatus::Ok;
}

// ---- The frame

DevStatus VirtDev::Run(Work work) {
  const std::lock_guard lock(mutex_);
  KO_TRY(MakeCurrent());
  return work();
}

DevStatus VirtDev::Run(MsgId title, Work work) { return ReportDeviceStatus(title, Run(work)); }

DevStatus VirtDev::MakeCurrent() {
  ImageFile& file = image_.file();
  if (!file.IsOpen()) {
    if (!file.path().Fits()) return DevStatus::NotPossible;
    Ignore(Reset());
    KO_TRY(file.OpenForReading());
    KO_TRY(Reload());
  } else if (std::exchange(lookForChanges_, false) && !image_.hasUnsavedChanges() && image_.HasChangedOnDisk()) {
    KO_TRY(Reload());
  }
  if (stale_) OnMediumRead();
  return DevStatus::Ok;
}

DevStatus VirtDev::Reload() {
  ScopeExit forget([&] { Ignore(Reset()); });
  KO_TRY(image_.Load());
  forget.Dismiss();
  stale_ = true;
  PrepareSession();
  return DevStatus::Ok;
}

DevStatus VirtDev::Reset() {
  ResetCommonState();
  writer_.Abandon();
  writer_.SetCallback({});
  lookForChanges_ = false;
  pending_ = {};
  open_ = {};
  return image_.Close();
}

DevStatus VirtDev::Open(Window /*window*/) {
  return Run([] { return DevStatus::Ok; });
}

DevStatus VirtDev::Close(Window window) {
  const std::lock_guard lock(mutex_);
  Ignore(CopyCloseDev(window));
  const DevStatus ended = EndWriting();
  return ReportDeviceStatus(MsgId::DevClose, FirstFailure(ended, Reset()));
}

void VirtDev::Refresh(Window /*window*/) {
  const std::lock_guard lock(mutex_);
  lookForChanges_ = !write_.mode && !write_.incTrackOpen;
}

// ---- Reading

DevStatus VirtDev::Read(Window /*window*/, const SectorReadRequest& request, uint32_t& sectorsRead) {
  sectorsRead = 0;
  return Run([&] { return IsInMidWrite() ? DevStatus::Busy : image_.ReadSectors(request, sectorsRead); });
}

DevStatus VirtDev::ReadWithMessage(Window window, const SectorReadRequest& request, Quiet quiet,
                                   uint32_t& sectorsRead) {
  const DevStatus status = Read(window, request, sectorsRead);
  return quiet == Quiet::Yes && IsExpectedOfRead(status) ? status : ReportDeviceStatus(MsgId::DevRead, status);
}

// ---- Write mode

DevStatus VirtDev::BeginWriteMode(Window /*window*/) {
  return Run(MsgId::DevBeginWriteMode, [&] {
    if (!write_.mode) {
      if (disc_.info.writeProtected) return DevStatus::NotWritable;
      KO_TRY(image_.file().OpenForWriting());
      // Another object may have recorded since this one looked; from now on none can.
      if (image_.HasChangedOnDisk()) {
        KO_TRY(Reload());
        write_.incTrackOpen = false;
        OnMediumRead();
      }
      lookForChanges_ = false;
      write_.mode = true;
    }
    if (!std::exchange(disc_.identity.untouched, false)) return DevStatus::Ok;
    image_.MarkChanged();
    return image_.Save();
  });
}

DevStatus VirtDev::EndWriteMode(Window /*window*/) {
  return Run(MsgId::DevEndWriteMode, [&] {
    if (!write_.mode) return DevStatus::Ok;
    KO_TRY(EndWriting());
    write_.mode = false;
    return image_.file().OpenForReading();
  });
}

DevStatus VirtDev::EndWriting() {
  DevStatus status = DevStatus::Ok;
  if (write_.begun || HasTrackOpen()) {
    status = EndIncrementalTrack();
    write_.begun = false;
    PrepareSession();
  }
  // What an earlier failure has left unsaved gets a last chance, and is not dropped in silence.
  if (!Failed(status) && write_.mode && image_.hasUnsavedChanges()) status = image_.Save();
  return status;
}

DevStatus VirtDev::CheckWritableAndIdle() const {
  if (!IsWritable()) return DevStatus::NotWritable;
  return HasTrackOpen() ? DevStatus::Busy : DevStatus::Ok;
}

// ---- Erasing

DevStatus VirtDev::Erase(Window window, EraseKind kind, uint32_t /*argument*/) {
  // The incremental operations that clear a medium report their own failures.
  bool overwrite = false;
  KO_TRY(Run(MsgId::DevErase, [&] {
    if (!IsErasable()) return DevStatus::NotWritable;
    KO_TRY(CheckWritableAndIdle());
    if (kind > EraseKind::Quick) return IsErasedAlready(disc_, kind) ? DevStatus::Ok : DevStatus::BadParameter;
    overwrite = IsErasedByOverwriting(disc_.info.type);
    return Blank(kind);
  }));
  if (!overwrite) return DevStatus::Ok;
  return Run([&] { return EraseWithProgress(window, kind); });
}

DevStatus VirtDev::Blank(EraseKind kind) {
  const MediumType type = disc_.info.type == MediumType::DvdRwOverwrite ? MediumType::DvdRw : disc_.info.type;
  const DevStatus status = image_.SetUpMedium(type, disc_.recorderCapacity, kind == EraseKind::Full);
  stale_ = true;
  PrepareSession();
  KO_TRY(status);
  return image_.Save();
}

}  // namespace ko
