// A volume's life cycle, its identifiers and its medium.
#include "volume/ko_volume.h"

#include <algorithm>
#include <string>

#include "base/scope_exit.h"
#include "engine/device_medium.h"
#include "engine/image_medium.h"
#include "filesys/iso/iso_volume.h"
#include "filesys/udf/metadata_partition.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"
#include "volume/volume_params.h"

namespace ko {
namespace {

// Carries a volume from its temporary directory and identifiers through mounting, layout and
// recording to unmounting. One medium at a time sits in medium_, which both MountMedium forms fill
// and UnmountDev empties; layout, reading and writing all go through it. Update works out the
// layout and WriteMedium then records it, so a recording needs them in that order. RunAndUnmount
// wraps such work so that the medium is released however the work ends.
constexpr std::string_view kRecordFilePrefix = "ZUM";

ResultCode ReportTmpPathTooLong(const HostPath& directory) {
  ReportFileNames(directory);
  return ResultCode::NameTooLong;
}

bool CanWriteImage(uint32_t format) {
  switch (format) {
    case KO_FORMAT_DATA_CD:
    case KO_FORMAT_DATA:
    case KO_FORMAT_DATA_OR_SESSION_CD:
    case KO_FORMAT_DATA_OR_SESSION:
    case KO_FORMAT_DVD_VIDEO:
    case KO_FORMAT_STUB_DVD:
    case KO_FORMAT_DVD_VIDEO_RAW:
    case KO_FORMAT_DVD_AUDIO_RAW:
    case KO_FORMAT_HDDVD_VIDEO_RAW: return true;
    default: return false;
  }
}

// The two CD-only formats need a recordable CD type; the other formats take any type here.
bool FormatTakesImageType(uint32_t format, MediumType type) {
  return IsRecordableCd(type) || (format != KO_FORMAT_DATA_CD && format != KO_FORMAT_DATA_OR_SESSION_CD);
}

}  // namespace

KoVolume::KoVolume() = default;

// The body runs before the members are destroyed, so the trees go while the volumes, the record
// file and the medium still exist.
KoVolume::~KoVolume() { DestroyFileSystems(); }

ResultCode KoVolume::SetTmpPath(const HostPath& directory) {
  if (!directory.Fits(kMaxPath)) return ReportTmpPathTooLong(directory);
  const HostPath chosen = directory.empty() ? CsGetTempPath() : directory;
  if (chosen.empty() || !chosen.Fits(kMaxPath)) {
    ReportInternalError("Unable to get temporary working directory from system");
    return ResultCode::DiskFull;
  }

  // The separator can push a path that just fitted over the limit, so the length is tested again.
  const HostPath withSeparator = chosen.Join({});
  if (!withSeparator.Fits(kMaxPath)) return ReportTmpPathTooLong(chosen);
  // Setting the same directory again succeeds without touching records_, even once its file is in
  // use.
  if (withSeparator == tmpPath_) return ResultCode::Ok;

  const ResultCode result = records_.AssignTempDirAndPrefix(withSeparator, kRecordFilePrefix);
  if (result == ResultCode::NameTooLong) return ReportTmpPathTooLong(chosen);
  if (!Failed(result)) tmpPath_ = withSeparator;
  return result;
}

// With no directory set so far, tmpPath_ is empty and this picks the system's.
ResultCode KoVolume::Create(Window /*window*/, const koVolOptionsW& /*options*/) { return SetTmpPath(tmpPath_); }

ResultCode KoVolume::SetVolumeParams(const VolumeParams& params, size_t setIdLimit, size_t volumeIdLimit) {
  params_ = {};
  KO_TRY(CheckVolumeSet(params.setSize, params.sequenceNumber));
  // The caller's limit can only tighten the built-in one: a limit of 200 still refuses a set
  // identifier of 129 characters.
  if (params.setId.size() > std::min(setIdLimit, VolumeParams::kMaxSetIdLength)) return ReportVolumeSetIdTooLong();
  if (params.volumeId.size() > std::min(volumeIdLimit, VolumeParams::kMaxVolumeIdLength))
    return ReportVolumeIdTooLong();
  KO_TRY(CheckCatalogNumber(params.catalogNumber));

  params_ = params;
  // A zero that passes the check counts as 1, so a stored set size or sequence number is never 0.
  params_.setSize = std::max(params.setSize, 1U);
  params_.sequenceNumber = std::max(params.sequenceNumber, 1U);
  return ResultCode::Ok;
}

ResultCode KoVolume::GetVolumeInfo(koVolumeInfoW& info) const {
  if (fileSetMask() == FileSetMask::None) return ResultCode::BadRequest;
  info.VolumeSetSize = params_.setSize;
  info.VolumeSequenceNo = params_.sequenceNumber;
  CopyText(info.VolumeSetId, params_.setId);
  CopyText(info.VolumeId, params_.volumeId);
  info.FileSystems = Raw(fileSetMask());
  return ResultCode::Ok;
}

MediumType KoVolume::GetMediaType() const { return medium_ ? medium_->mediaType() : MediumType::Unknown; }

ResultCode KoVolume::CheckNothingMounted() const {
  if (!medium_) return ResultCode::Ok;
  ReportBadRequest("Medium has already been mounted");
  return ResultCode::AlreadyMounted;
}

ResultCode KoVolume::MountMedium(Window window, DevObject& device) {
  KO_TRY(CheckNothingMounted());
  auto medium = std::make_unique<FsVolumeDevice>();
  // The medium becomes the volume's only after mounting succeeds; a failure leaves the volume
  // unmounted and ready for another try.
  KO_TRY(medium->Mount(window, device));
  medium_ = std::move(medium);
  return ResultCode::Ok;
}

ResultCode KoVolume::ReportNoImages() {
  return ReportBadRequest("ISO images are not supported for this type of volume");
}

ResultCode KoVolume::CheckWritesImages() const { return CanWriteImage(format_) ? ResultCode::Ok : ReportNoImages(); }

ResultCode KoVolume::MountMedium(Window /*window*/, const HostPath* path, const koImageOptions& options) {
  KO_TRY(CheckWritesImages());
  KO_TRY(CheckNothingMounted());
  if (!FormatTakesImageType(format_, MediumTypeFromApi(options.MediaType))) return ResultCode::WrongMedium;

  auto medium = std::make_unique<FsVolumeIsoImage>();
  KO_TRY(medium->Mount(path, options));
  medium_ = std::move(medium);
  return ResultCode::Ok;
}

ResultCode KoVolume::UnmountDev(Window window) {
  KO_TRY(IsLocked());
  // A failed close returns before the reset, so the medium stays mounted and a later mount answers
  // AlreadyMounted.
  if (medium_) KO_TRY(medium_->Close(window));
  medium_.reset();
  return ResultCode::Ok;
}

ResultCode KoVolume::RunAndUnmount(Window window, FunctionRef<ResultCode()> work) {
  ScopeExit unmountOnException([&] { Ignore(UnmountDev(window)); });
  const ResultCode result = work();
  // From here the normal path unmounts itself, because its result counts; the guard serves only
  // when the work throws.
  unmountOnException.Dismiss();
  return FirstFailure(result, UnmountDev(window));
}

ResultCode KoVolume::RecordImageFile(Window window, const HostPath& path, const koImageOptions& options,
                                     FunctionRef<ResultCode()> write) {
  KO_TRY(MountMedium(window, &path, options));
  // The cast holds because the mount just above succeeded, and that overload creates no other
  // class.
  auto& image = static_cast<FsVolumeIsoImage&>(*medium_);
  return RunAndUnmount(window, [&] { return image.Publish(write()); });
}

ResultCode KoVolume::RefreshMedium(Window window) {
  return medium_ ? medium_->Refresh(window) : ResultCode::NotMounted;
}

ResultCode KoVolume::ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) {
  // Not for every sector: a drive takes several commands over it, and a read notices a changed medium itself.
  if (GetMediaType() == MediumType::Unknown) KO_TRY(RefreshMedium(window));
  // Without a medium the type is Unknown and the refresh has already returned NotMounted, so the
  // medium is not null here.
  return ReadFromMedium(window, medium(), request, sectorsRead);
}

ResultCode KoVolume::Update(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space) {
  KO_TRY(RefreshMedium(window));
  if (IsRecordableCd(GetMediaType())) {
    session.recordingMode =
        medium_->options().sessionAtOnce ? RecordingMode::SessionAtOnce : RecordingMode::TrackAtOnce;
  }

  // Readers expect the UDF metadata file in one extent. Where the medium has no room for that, as on a nearly full disc
  // whose recorded files leave only holes, its sections spread over them.
  SplitUdfMetadata(false);
  // LayOut changes the session, so the second attempt must start from this copy and not from the
  // figures of the first.
  const DevSessionParam asked = session;
  bool fits = false;
  ResultCode result = LayOut(window, session, purpose, space, fits);
  // A query that does not fit gives Ok with fits false, a layout for writing gives NoSpace; other
  // failures are not retried. The split comes last in the condition because it changes the
  // partition, and without a metadata partition the first result stands.
  if (!fits && IsOneOf(result, ResultCode::Ok, ResultCode::NoSpace) && SplitUdfMetadata(true)) {
    session = asked;
    result = LayOut(window, session, purpose, space, fits);
  }
  // A conflict noted by the layout explains the failure better than sizes, which may even fit.
  if (result == ResultCode::NoSpace && !layoutConflict().empty()) {
    MsgPrint(MsgSeverity::Error, MsgId::Plain, {layoutConflict()});
  } else if (result == ResultCode::NoSpace && session.size > session.room) {
    ReportMessage("The volume needs " + std::to_string(session.size) + " sectors, but the medium has room for only " +
                  std::to_string(session.room));
  }
  return result;
}

// A layout for writing fails where the medium cannot hold the volume, one for a query gives its figures all the same.
ResultCode KoVolume::LayOut(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space,
                            bool& fits) {
  fits = false;
  KO_TRY(FsVolume::Update(window, medium(), session, purpose, space));
  // Overburning needs a recordable CD, an at-once session and the option. Then 1000 sectors in a
  // room of 900 count as fitting; otherwise a query returns Ok with fits false, and writing ends
  // in NoSpace.
  const bool mayOverburn = IsRecordableCd(GetMediaType()) && session.atOnce() && medium_->options().overburn;
  fits = mayOverburn || session.size <= session.room;
  if (purpose != LayoutFor::Writing || fits) return ResultCode::Ok;
  // Ends the write before a second layout or the caller's error handling; its own result is
  // dropped in favour of NoSpace.
  Ignore(medium_->EndWrite(window));
  return ResultCode::NoSpace;
}

bool KoVolume::SplitUdfMetadata(bool split) {
  UdfMetaDataPartition* const metadata = udfVolume_ ? udfVolume_->metadataPartition() : nullptr;
  if (metadata) metadata->SplitIntoSections(split);
  // Tells whether there is a partition to split, not whether its setting changed.
  return metadata != nullptr;
}

ResultCode KoVolume::WriteMedium(Window window, DevObject* source) {
  KO_TRY(RefreshMedium(window));
  return Write(window, medium(), source);
}

}  // namespace ko
