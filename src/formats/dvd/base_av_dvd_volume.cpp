/*
 * Creates the zone, file systems and top directory of a DVD or HD DVD volume, checks the medium it
 * is to go on, and measures or records it. Create must come first, as MountDev refuses a volume
 * without a zone. Measuring and writing both pass through the virtual Update, where a derived
 * class can finish its files before they are ordered and laid out. Only the writing calls go on to
 * WriteMedium.
 */
#include "formats/dvd/base_av_dvd_volume.h"

#include "engine/medium.h"
#include "filesys/iso/iso_volume.h"
#include "filesys/udf/udf_volume.h"
#include "formats/dvd/file_names.h"
#include "formats/dvd/file_order.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kMaxSetIdLength = 110;
constexpr size_t kMaxVolumeIdLength = 16;

// A template because the DVD and HD DVD options are separate types that share these field names.
// The catalogue number is left to the caller, since only the DVD path sets it.
template <class Options>
VolumeParams ParamsOf(const Options& options) {
  return {.setSize = options.VolumeSetSize,
          .sequenceNumber = options.VolumeSequenceNo,
          .setId = std::u16string(TextOf(options.VolumeSetId)),
          .volumeId = std::u16string(TextOf(options.VolumeId))};
}

// DvdRDl is listed so that a request to close only the session is accepted; WriteToDisc then
// closes the whole disc instead.
bool CanCloseSessionOnly(MediumType type) {
  using enum MediumType;
  return IsOneOf(type, DvdR, DvdRw, DvdPlusR, DvdRwOverwrite, DvdPlusRDl, DvdRDl, BdR, HdDvdR);
}

}  // namespace

bool BaseAvDvdVolume::IsHdDvd() const {
  return IsOneOf<int64_t>(format(), KO_FORMAT_HDDVD_VIDEO_RAW, KO_FORMAT_HDDVD_VIDEO_EDIT);
}

ResultCode BaseAvDvdVolume::Create(Window window, const koVolOptionsW& options) {
  if (GetFirstZone()) return ResultCode::Busy;
  // The format must be set before IsHdDvd is asked, because the answer decides which part of
  // options.For is read.
  SetFormat(options.Format);
  return IsHdDvd() ? CreateHdDvdFileSystem(window, options) : CreateDvdFileSystems(window, options);
}

ResultCode BaseAvDvdVolume::CreateDvdFileSystems(Window window, const koVolOptionsW& options) {
  const koDvdOptionsW& given = options.For.Dvd;
  VolumeParams params = ParamsOf(given);
  params.catalogNumber = TextOf(given.CatalogueNo);
  KO_TRY(SetVolumeParams(params, kMaxSetIdLength, kMaxVolumeIdLength));
  // Three of these flags switch a feature off, so options left at zero give block alignment, IFO
  // patching and layer break alignment, but no Joliet. They must be stored before the file systems
  // are created, which depends on the Joliet setting.
  options_ = {.alignToBlocks = given.DvdFlag1 == 0,
              .patchIfoFiles = given.DvdFlag2 == 0,
              .joliet = given.JolietFileSet != 0,
              .alignLayerBreak = given.DvdFlag4 == 0};

  KO_TRY(CreateZoneAndFileSystems(window, options));
  return CreateTopDirectory(format() == KO_FORMAT_DVD_AUDIO_RAW ? dvd::kAudioDirectory : dvd::kVideoDirectory);
}

ResultCode BaseAvDvdVolume::CreateHdDvdFileSystem(Window window, const koVolOptionsW& options) {
  const koHdDvdOptionsW& given = options.For.HdDvd;
  KO_TRY(SetVolumeParams(ParamsOf(given), kMaxSetIdLength, kMaxVolumeIdLength));
  // Members not named here take their defaults, so Joliet stays off for HD DVD. Both options_ and
  // udf250_ must be set before CreateZoneAndFileSystems uses them.
  options_ = {.alignToBlocks = given.HdDvdFlag1 == 0,
              .patchIfoFiles = given.HdDvdFlag2 == 0,
              .objectFilePerSource = given.HdDvdFlag3 != 0};
  udf250_ = given.HdDvdFlag5 == 0;

  KO_TRY(CreateZoneAndFileSystems(window, options));
  KO_TRY(CreateTopDirectory(dvd::kHdVideoDirectory));
  return given.HdDvdFlag4 != 0 ? CreateTopDirectory(dvd::kAdvancedDirectory) : ResultCode::Ok;
}

ResultCode BaseAvDvdVolume::CreateZoneAndFileSystems(Window window, const koVolOptionsW& options) {
  KO_TRY(KoVolume::Create(window, options));
  KO_TRY(CreateDataZone(ZoneMode::Block2048));
  return CreateEmptyFileSystems(options_.joliet);
}

ResultCode BaseAvDvdVolume::CreateEmptyFileSystems(bool joliet) {
  // UDF is present on every volume, while ISO 9660 is left out for HD DVD. That is why isoVolume()
  // is tested below and udfVolume() is not.
  FileSetMask mask = FileSetMask::Udf;
  SetFlag(mask, FileSetMask::Iso9660, !IsHdDvd());
  SetFlag(mask, FileSetMask::Joliet, joliet);
  KO_TRY(CreateFileSystems(mask, UniquePrefix::Yes));
  if (udf250_) {
    KO_TRY(udfVolume()->SetRevisionAndOptions(UdfRevision::V250, UdfPartitionKind::Default,
                                              UdfVolumeOptions::MetadataMirror));
  }

  const bool audio = format() == KO_FORMAT_DVD_AUDIO_RAW;
  const DvdCgmsInfo cgms{.kind = IsHdDvd() ? CgmsKind::HdDvd : audio ? CgmsKind::DvdAudio : CgmsKind::DvdVideo};
  if (isoVolume()) isoVolume()->SetCgmsInfo(cgms);
  udfVolume()->SetCgmsInfo(cgms);
  return ResultCode::Ok;
}

ResultCode BaseAvDvdVolume::CreateTopDirectory(std::u16string_view name) {
  VolDirEntry* directory = nullptr;
  return VolFsFindOrCreateDirectory(name, directory);
}

ResultCode BaseAvDvdVolume::MountDev(Window window, DevObject& device) {
  if (!GetFirstZone()) return ResultCode::BadRequest;
  KO_TRY(MountMedium(window, device));
  KO_TRY(RefreshMedium(window));

  // The type is judged before the contents, because CheckMediumContents relies on a suitable one.
  // Write protection is reported last, so a medium that fails an earlier check gets that result
  // instead.
  const MediumType type = medium()->GetMediaType();
  if (!IsSequential(type) && !HasOneTrackOnly(type)) return ResultCode::WrongMedium;
  if (!medium()->TakesVolumes()) return medium()->RefuseVolumes();
  KO_TRY(CheckMediumContents(window));
  KO_TRY(medium()->CheckDeviceRecords());
  return medium()->info().writeProtected ? ResultCode::MediumState : ResultCode::Ok;
}

ResultCode BaseAvDvdVolume::CheckMediumContents(Window /*window*/) {
  const DevMediumInfo& info = medium()->info();
  // A sequential medium must have no tracks at all. Other types must hold a single one: tracks 1
  // to 1 pass, 1 to 3 are refused, and a first track of 2 is unsupported.
  if (IsSequential(medium()->GetMediaType())) return info.hasTracks() ? ResultCode::RecordingRefused : ResultCode::Ok;
  if (info.firstTrack > 1) return ResultCode::UnsupportedMedium;
  return info.firstTrack == info.lastTrack ? ResultCode::Ok : ResultCode::RecordingRefused;
}

ResultCode BaseAvDvdVolume::GetSpaceAndTimeInfo(Window window, SpaceRecord& space) {
  KO_TRY(CheckReady());
  // Space is measured as if the disc were to be closed, so the figures do not depend on a close
  // mode chosen later.
  return Update(window, LayoutFor::Query, CloseMode::CloseDisc, &space);
}

ResultCode BaseAvDvdVolume::GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space) {
  KO_TRY(CheckReady());
  // The image stands in as the medium while the layout is worked out, and is unmounted afterwards.
  KO_TRY(MountMedium(window, nullptr, options));
  return RunAndUnmount(window, [&] { return Update(window, LayoutFor::Query, CloseMode::CloseDisc, &space); });
}

ResultCode BaseAvDvdVolume::WriteToDisc(Window window, CloseMode closeMode) {
  KO_TRY(CheckReady());
  const MediumType type = medium() ? medium()->GetMediaType() : MediumType::Unknown;
  // Closing the disc is accepted for any medium, and closing the session only for the listed
  // types. With no medium mounted the type is Unknown, which leaves closing the disc as the one
  // accepted mode.
  if (closeMode != CloseMode::CloseDisc && !(closeMode == CloseMode::CloseSession && CanCloseSessionOnly(type))) {
    ReportBadRequest("Type of finalisation not allowed for DVD Video volumes");
    return ResultCode::BadParameter;
  }
  // A double-layer DVD-R holds one session.
  if (type == MediumType::DvdRDl) closeMode = CloseMode::CloseDisc;
  // A failed layout returns from here before RunAndUnmount is reached, so nothing has been written
  // by then.
  KO_TRY(Update(window, LayoutFor::Writing, closeMode, nullptr));
  return RunAndUnmount(window, [&] { return WriteMedium(window); });
}

ResultCode BaseAvDvdVolume::WriteToImage(Window window, const HostPath& path, const koImageOptions& options) {
  KO_TRY(CheckReady());
  return RecordImageFile(window, path, options, [&] {
    KO_TRY(Update(window, LayoutFor::Writing, CloseMode::CloseDisc, nullptr));
    return WriteMedium(window);
  });
}

ResultCode BaseAvDvdVolume::Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) {
  KO_TRY(RefreshMedium(window));
  VolDirEntry* root = nullptr;
  KO_TRY(VolFsFindDirectory({}, root));
  // The files are put in order before VdrUpdate lays out the volume. Only the HD DVD ordering is
  // given the block alignment option.
  KO_TRY(IsHdDvd() ? OrderHdDvdFiles(*root, GetNoOfTitleSets(), options_.alignToBlocks)
                   : OrderDvdFiles(*root, GetNoOfTitleSets(), GetNoOfAudioTitleSets()));
  DevSessionParam session = DescribeSession(closeMode);
  return VdrUpdate(window, session, purpose, space);
}

DevSessionParam BaseAvDvdVolume::DescribeSession(CloseMode closeMode) const {
  DevSessionParam session{.closeType = CloseTypeOf(closeMode)};
  DevSessionTrack track{.mode = SectorMode::Block2048};
  // A recordable CD needs its track spelled out, with mode, pre-gap and minimum length, and it
  // alone receives the catalogue number. Other media are recorded session at once with a plain
  // track of 2048-byte blocks.
  if (IsRecordableCd(GetMediaType())) {
    session.catalogNumber = params().catalogNumber;
    track = {.mode = SectorMode::Mode1,
             .flags = SessionTrackFlags::CopyProtected,
             .preGap = kPreGapSectors,
             .length = kCdMinTrackLength};
  } else {
    session.recordingMode = RecordingMode::SessionAtOnce;
  }
  // Each zone to be recorded becomes one track with the same description, so a single data zone
  // gives a session of one track.
  for (FsVolumeZone* zone = GetFirstZoneToRecord(); zone; zone = GetNextZone(*zone)) session.tracks.push_back(track);
  return session;
}

}  // namespace ko
