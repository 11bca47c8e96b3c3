#include "api/disc_queries.h"

#include "api/dev_call.h"
#include "base/bytes.h"
#include "platform/message.h"

namespace ko {
namespace {

using enum MediumType;

constexpr std::pair<MediumType, uint32_t> kRecordingBits[] = {
    {CdR, KO_RECORDS_CD_R},
    {CdRw, KO_RECORDS_CD_RW},
    {DvdR, KO_RECORDS_DVD_R},
    {DvdRw, KO_RECORDS_DVD_RW},
    {DvdRwOverwrite, KO_RECORDS_DVD_RW_OVERWRITE},
    {DvdRDl, KO_RECORDS_DVD_R_DL},
    {DvdPlusR, KO_RECORDS_DVD_PLUS_R},
    {DvdPlusRw, KO_RECORDS_DVD_PLUS_RW},
    {DvdPlusRDl, KO_RECORDS_DVD_PLUS_R_DL},
    {DvdRam, KO_RECORDS_DVD_RAM},
    {DvdRamWriteOnce, KO_RECORDS_DVD_WORM},
    {Mo2048, KO_RECORDS_MO},
    {Worm2048, KO_RECORDS_WORM},
    {BdR, KO_RECORDS_BD_R},
    {BdRe, KO_RECORDS_BD_RE},
};

uint32_t SessionKindOf(const DevMediumInfo& info) {
  if (info.state == DiscState::Blank) return KO_DISC_BLANK;
  return info.sessions <= 1 ? KO_DISC_SINGLE_SESSION : KO_DISC_MULTISESSION;
}

uint32_t DiscFormatOf(DiscState state) {
  if (IsOneOf(state, DiscState::Bridge, DiscState::Xa)) return KO_DISC_FORMAT_XA;
  return state == DiscState::CdI ? KO_DISC_FORMAT_CD_I : KO_DISC_FORMAT_PLAIN;
}

uint32_t TrackModeOf(SectorMode mode) {
  if (IsBlockMode(mode)) return mode == SectorMode::Block2048 ? KO_TRACK_MODE_BLOCK_2048 : KO_TRACK_MODE_UNKNOWN;
  switch (SectorModeKind(mode)) {
    case SectorKind::Audio: return KO_TRACK_MODE_AUDIO;
    case SectorKind::Mode1: return KO_TRACK_MODE_MODE1;
    case SectorKind::Mode2: return KO_TRACK_MODE_MODE2;
    case SectorKind::None: break;
  }
  return KO_TRACK_MODE_UNKNOWN;
}

uint32_t TrackStateOf(TrackState state) {
  switch (state) {
    case TrackState::Reserved: return KO_TRACK_STATE_RESERVED;
    case TrackState::Open: return KO_TRACK_STATE_INCREMENTAL;
    case TrackState::Closed: return KO_TRACK_STATE_CLOSED;
    case TrackState::Invisible: return KO_TRACK_STATE_INCOMPLETE;
    case TrackState::Writing: break;
  }
  return KO_TRACK_STATE_UNKNOWN;
}

// A CD can be copied without either.
void AddCatalogAndCdText(Window window, DevObject& device, CopyDescriptorRecord& record) {
  const MutedMessages muted;
  char catalog[kCatalogNumberLength + 1]{};
  if (!Failed(device.GetDmdi(window, DiscItem::CatalogNumber, AsMutableBytes(catalog), 0, 0))) {
    record.catalog = TextOf(catalog);
  }
  if (Failed(device.CopyGetCdText(window, record.cdTextPacks))) record.cdTextPacks.clear();
}

}  // namespace

koDevInfo DescribeDevice(const DevDesc& desc) {
  koDevInfo info{.StructLength = sizeof(info),
                 .DriveLetter = desc.driveLetter,
                 .HostAdapter = desc.address.adapter,
                 .Target = desc.address.target,
                 .Lun = desc.address.lun,
                 .Supported = 1};
  CopyText(info.Vendor, desc.vendor);
  CopyText(info.Product, desc.product);
  CopyText(info.Revision, desc.revision);
  for (const auto& [type, bit] : kRecordingBits) {
    if (desc.writableMedia & MediumTypeToMask(type)) info.Capabilities |= bit;
  }
  return info;
}

koDevInfoW Widen(const koDevInfo& info) {
  koDevInfoW wide{.StructLength = sizeof(wide),
                  .DriveLetter = static_cast<char16_t>(info.DriveLetter),
                  .HostAdapter = info.HostAdapter,
                  .Target = info.Target,
                  .Lun = info.Lun,
                  .Supported = info.Supported,
                  .Capabilities = info.Capabilities};
  CopyText(wide.Vendor, TextOf(info.Vendor));
  CopyText(wide.Product, TextOf(info.Product));
  CopyText(wide.Revision, TextOf(info.Revision));
  return wide;
}

ResultCode QueryDiscInfo(Window window, DevObject& device, koDiscInfo& disc) {
  KO_TRY(RefreshMedium(window, device));
  const DevMediumInfo& info = device.info();
  disc = {.StructLength = sizeof(disc),
          .MediaType = MediumTypeToApi(info.type),
          .SessionKind = SessionKindOf(info),
          .FirstTrack = info.firstTrack,
          .LastTrack = info.lastTrack,
          .Sessions = info.sessions,
          .OpenSession = info.appendable,
          .FreeBlocks = info.freeSectors,
          .Capacity = info.capacity,
          .SpeedMask = info.speedMask,
          .TimeSeconds = info.sectorsPerSecond / kFramesPerSecond,
          .SimulateState = info.simulating,
          .FileSystems = Raw(info.fileSystems) & (KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF),
          .MediumState = DiscFormatOf(info.state),
          .MaxTracks = KO_MAX_TRACK,
          .MaxSessions = KO_MAX_SESSION};
  if (disc.SessionKind == KO_DISC_BLANK) {
    disc.Capacity = device.GetUsableCapacity(window);
    disc.FreeBlocks = std::min(disc.FreeBlocks, disc.Capacity);
  }
  return ResultCode::Ok;
}

koTrackInfo DescribeTrack(const DevMedium& medium, uint32_t number) {
  constexpr uint32_t kControlBits =
      KO_TRACK_PRE_EMPHASIS | KO_TRACK_COPY_PERMITTED | KO_TRACK_DATA | KO_TRACK_FOUR_CHANNELS;
  const DevTrackEntry& track = medium.tracks[number];
  const Msf time = IsCd(medium.info.type) ? Msf::FromSector(track.start) : Msf{};
  return {.StructLength = sizeof(koTrackInfo),
          .TrackMode = TrackModeOf(track.mode),
          .TrackState = TrackStateOf(track.state),
          .Control = Raw(track.control) & kControlBits,
          .SessionNo = track.session,
          .Minute = time.minute,
          .Second = time.second,
          .Frame = time.frame,
          .StartBlock = track.start,
          .Blocks = track.length};
}

ResultCode DescribeCopySource(Window window, DevObject& device, CopyDescriptorRecord& record) {
  koDiscInfo disc;
  KO_TRY(QueryDiscInfo(window, device, disc));
  if (disc.FirstTrack == 0) return ResultCode::Blank;
  if (disc.LastTrack > KO_MAX_TRACK) return ResultCode::UnsupportedMedium;

  record = {.mediaType = disc.MediaType,
            .mediumState = disc.MediumState,
            .trackCount = disc.LastTrack - disc.FirstTrack + 1,
            .sessionCount = disc.Sessions,
            .openSession = disc.OpenSession != 0,
            .capacity = disc.Capacity};
  for (uint32_t number = disc.FirstTrack; number <= disc.LastTrack; ++number) {
    const koTrackInfo track = DescribeTrack(device.medium(), number);
    record.tracks[number] = {track.TrackMode, track.TrackState, track.SessionNo,
                             number,          track.StartBlock, track.Blocks};
  }
  if (IsCd(device.info().type)) AddCatalogAndCdText(window, device, record);
  return ResultCode::Ok;
}

}  // namespace ko
