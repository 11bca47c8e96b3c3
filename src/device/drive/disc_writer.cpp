/*
 * Turns requests to record, reserve, close and format into the commands that suit the disc in the
 * drive. SetUp builds a page of write parameters for CDs and the DVD-R family, and sends nothing
 * for other media. Reserve and CloseSession go through it too, because the drive carries out those
 * commands by the parameters it holds at that moment. Format picks a format type by action and
 * medium, and FormatAs matches it against what the drive offers. Media type and track data are
 * read from the shared DevMedium on each call, so they have to be current.
 */
#include "device/drive/disc_writer.h"

#include "device/session_layout.h"

namespace ko {
namespace {

using enum MediumType;

// The valid flag is set only for a text that is not empty; otherwise the drive is told that there
// is no code.
SubChannelCode CodeOf(std::string_view text) {
  SubChannelCode code{.flags = text.empty() ? uint8_t{0} : SubChannelCode::kValid};
  CopyBytes(AsMutableBytes(code.text), TextBytes(text));
  return code;
}

// XA is tested before the sector kind, so that an XA mode of kind Mode2 becomes XaMixed and not
// plain Mode2. What matches none of the tests is sent as Mode1.
DataBlockType BlockTypeOf(SectorMode mode) {
  if (IsAudio(mode)) return DataBlockType::Raw;
  if (IsXa(mode)) return DataBlockType::XaMixed;
  return SectorModeKind(mode) == SectorKind::Mode2 ? DataBlockType::Mode2 : DataBlockType::Mode1;
}

bool HasXaTrackInOpenSession(const DevMedium& medium) {
  return std::ranges::any_of(medium.tracks, [&](const DevTrackEntry& track) {
    return track.session == medium.info.sessions && IsXa(track.mode);
  });
}

// CD-I takes precedence. Otherwise one XA track already in the last session makes the whole
// session XA, even if the requested format does not say so, because a session has a single format.
CdSessionFormat CdFormatOf(const DevMedium& medium, SessionFormat format) {
  if (format == SessionFormat::CdI) return CdSessionFormat::CdI;
  const bool xa = IsOneOf(format, SessionFormat::Mixed, SessionFormat::Xa) || HasXaTrackInOpenSession(medium);
  return xa ? CdSessionFormat::Xa : CdSessionFormat::CdDaOrRom;
}

WriteParameters CdParameters(const DevMedium& medium, WriteType writeType, const DevSessionParam& session,
                             const DevSessionTrack& track) {
  TrackControl control = CdControlNibble(track);
  // The bit is left alone for audio, where the same position in the control nibble stands for
  // pre-emphasis.
  if (!IsAudio(track.mode)) SetFlag(control, TrackControl::Incremental, writeType == WriteType::Packets);
  WriteParameters parameters{.writeType = Raw(writeType),
                             .trackMode = Raw(control),
                             .blockType = BlockTypeOf(track.mode),
                             .sessionFormat = IsXa(track.mode) && session.format != SessionFormat::CdI
                                                  ? CdSessionFormat::Xa
                                                  : CdFormatOf(medium, session.format),
                             .audioPause = kPreGapSectors};
  // Recording at once, the drive takes these from the cue sheet.
  if (writeType != WriteType::SessionAtOnce) {
    // The pause covers the gap and the pre-gap together: 0 + 150 sectors give 150. The field has
    // 16 bits, so a sum of 70000 is held at 65535 and does not wrap around.
    if (IsAudio(track.mode)) parameters.audioPause = Saturate<uint16_t>(track.gapBefore + track.preGap);
    parameters.catalogNumber = CodeOf(session.catalogNumber);
    parameters.isrc = CodeOf(track.isrc);
  }
  return parameters;
}

// A DVD-R knows no track at once: what is not a whole disc is written incrementally.
WriteParameters DvdParameters(WriteType writeType) {
  constexpr auto kTrackMode = Raw(TrackControl::Data | TrackControl::Incremental);
  if (writeType == WriteType::SessionAtOnce) {
    return {.writeType = Raw(writeType), .trackMode = kTrackMode, .blockType = DataBlockType::Mode1};
  }
  // Every write type but session at once ends up here as fixed packets of one ECC block. The link
  // size counts only with its valid flag, and the packet size only with the fixed packet flag, so
  // each pair must stay together.
  return {.writeType = Raw(WriteType::Packets) | WriteParameters::kLinkSizeValid,
          .trackMode = kTrackMode | WriteParameters::kFixedPackets,
          .blockType = DataBlockType::Mode1,
          .linkSize = kDvdEccBlock,
          .packetSize = kDvdEccBlock};
}

}  // namespace

// Media outside this list take no write parameters. For them SetUp stops after the simulation
// check, and CloseSession expresses the kind of closing through the close function.
bool DiscWriter::HasWriteParameters() const { return IsCd(info().type) || IsOneOf(info().type, DvdR, DvdRw, DvdRDl); }

// The simulation check comes before the early return, so that it also covers media without write
// parameters. On a disc that cannot be simulated, a drive left simulating gets a refusal and no
// real write.
DevStatus DiscWriter::SetUp(WriteType writeType, const DevSessionParam& session, const DevSessionTrack& track) {
  // The switch may be left over from another disc.
  if (!Has(info().driveFlags, DriveFlags::Simulation)) KO_TRY(RefuseIfSimulating());
  if (!HasWriteParameters()) return DevStatus::Ok;

  WriteParameters parameters =
      IsCd(info().type) ? CdParameters(medium(), writeType, session, track) : DvdParameters(writeType);
  if (simulating()) parameters.writeType |= WriteParameters::kTestWrite;
  // Packets ask for underrun protection even if the caller did not. The bit is set only for a
  // recorder that reports the feature.
  if ((underrunProtection_ || writeType == WriteType::Packets) &&
      Has(info().features, RecorderFeatures::UnderrunFree)) {
    parameters.writeType |= WriteParameters::kUnderrunProtection;
  }
  // Whether another session may follow is part of the parameters, so the close type must already
  // be known before the first write.
  if (!ClosesDisc(session.closeType)) parameters.trackMode |= WriteParameters::kNextSessionAllowed;
  return mmc_.SetWriteParameters(parameters);
}

SectorStream DiscWriter::StreamAt(uint32_t address, WireFormat format, DevIncCallback callback) const {
  return {mmc_, format, address, medium_->cache.cacheSize, std::move(callback)};
}

// SetUp alone would let a simulation pass on a disc that supports it, hence the refusal in front.
// The parameters must go out before the reservation, which the drive makes according to them.
DevStatus DiscWriter::Reserve(WriteType writeType, SectorMode mode, uint32_t sectors) {
  KO_TRY(RefuseIfSimulating());
  KO_TRY(SetUp(writeType, {.closeType = CloseType::None}, {.mode = mode, .preGap = kPreGapSectors}));
  return mmc_.ReserveTrack(sectors);
}

DevStatus DiscWriter::CloseTrack(uint32_t number) {
  if (simulating()) return DevStatus::Ok;
  TrackInformation track;
  KO_TRY(mmc_.ReadTrackInformation(number, track));
  // An open-ended track that has filled the disc takes no more, and yet wants closing.
  const bool open = track.IsReserved() ? track.IsWritable() : Has(track.addresses, TrackAddresses::NextWritableValid);
  // A track that is unused or no longer open gives Ok without a command, so closing a track twice
  // does no harm.
  return open && !track.IsUnused() ? mmc_.Close(CloseFunction::Track, number) : DevStatus::Ok;
}

// With write parameters, the close type travels in the page that SetUp sends, and the function
// stays Session. Without them, the function itself says whether the disc is finalised. A DVD+RW
// keeps the Session function even when the disc is to be closed, and a BD-R never gets the
// compatible variant.
DevStatus DiscWriter::CloseSession(SessionFormat format, CloseType closeType, std::string_view catalogNumber) {
  if (closeType == CloseType::None || simulating()) return DevStatus::Ok;
  CloseFunction function = CloseFunction::Session;
  if (HasWriteParameters()) {
    const DevSessionParam session{
        .format = format, .closeType = closeType, .catalogNumber = std::string(catalogNumber)};
    // The write type matters here: CdParameters fills in the catalogue number only when it is not
    // SessionAtOnce. The page is sent again because the drive may still hold that of the last
    // track.
    KO_TRY(SetUp(WriteType::TrackAtOnce, session, {.mode = SectorMode::Mode1}));
  } else if (ClosesDisc(closeType) && info().type != DvdPlusRw) {
    const bool compatible = closeType == CloseType::DiscCompatible && info().type != BdR;
    function = compatible ? CloseFunction::FinaliseCompatible : CloseFunction::Finalise;
  }
  return mmc_.Close(function);
}

DevStatus DiscWriter::SetLayerBoundary(uint32_t layer0Sectors) {
  KO_TRY(RefuseIfSimulating());
  return mmc_.SendLayerBoundary(layer0Sectors);
}

// Each action names the media it applies to. A mismatch breaks out of the switch and ends in
// BadParameter, before a format command is sent.
DevStatus DiscWriter::Format(Window window, FormatAction action, uint32_t sectors) {
  constexpr uint8_t kWithoutPseudoOverwrite = 1;
  KO_TRY(RefuseIfSimulating());
  const MediumType type = info().type;
  switch (action) {
    case FormatAction::FormatForOverwrite:
      if (!IsOneOf(type, DvdRw, DvdRwOverwrite)) break;
      return FormatAs(window, FormatType::RewritableFull, 0, sectors);
    case FormatAction::GrowSession: {
      if (type != DvdRwOverwrite) break;
      // The caller gives the total size, the drive wants the increase. With a last track of 32000
      // sectors, a request for 50000 grows it by 18000, and one for 32000 sends nothing.
      // kLargestSize is passed on untouched, as it is a marker and not a length.
      const uint32_t growth = sectors == kLargestSize ? sectors : Remainder(sectors, medium().lastTrack().length);
      return growth == 0 ? DevStatus::Ok : FormatAs(window, FormatType::GrowSession, 0, growth);
    }
    case FormatAction::FormatSequential:
      if (type != BdR || info().hasTracks()) break;
      return FormatAs(window, FormatType::BdRWithSpareAreas, kWithoutPseudoOverwrite);
    case FormatAction::FormatWithoutSpareAreas:
      if (type != BdRe) break;
      return FormatAs(window, FormatType::BdReWithoutSpareAreas);
    case FormatAction::QuickFormat:
    case FormatAction::FullFormat:
      if (!IsOneOf(type, DvdPlusRw, DvdRam, BdRe)) break;
      return FormatInPlace(window, action == FormatAction::FullFormat);
    default: break;
  }
  return DevStatus::BadParameter;
}

// Unless it is to be formatted anew, a disc that can be written keeps what it holds.
DevStatus DiscWriter::FormatInPlace(Window window, bool anew) {
  // A DVD+RW goes by the state of its background format and not by its tracks, so it is handled
  // before the test for tracks.
  if (info().type == DvdPlusRw) return StartBackgroundFormat(window, anew);
  if (info().hasTracks() && !anew) return DevStatus::Ok;
  return FormatAs(window, info().type == BdRe ? FormatType::BdReWithSpareAreas : FormatType::Full);
}

// A format that has stopped is taken up again with the restart flag, and one that is running or
// finished is left alone. With `anew`, or when none was begun, formatting starts from the
// beginning with the flag clear.
DevStatus DiscWriter::StartBackgroundFormat(Window window, bool anew) {
  constexpr uint8_t kRestart = 0x01;
  DiscInformation disc;
  KO_TRY(mmc_.ReadDiscInformation(disc));
  const bool begun = !anew && disc.backgroundFormat() != BackgroundFormat::None;
  if (begun && disc.backgroundFormat() != BackgroundFormat::Stopped) return DevStatus::Ok;
  return mmc_.FormatUnit(window, {.blocks = kLargestSize,
                                  .type = Raw(FormatType::DvdPlusRw) << CapacityDescriptor::kFormatTypeShift,
                                  .parameter = {0, 0, begun ? kRestart : uint8_t{0}}});
}

// The descriptor sent back is the one the drive offered, with only the type byte and perhaps the
// size replaced, so the drive's own type-dependent parameter is kept. A type that is not offered
// gives kIncompatibleMedium.
DevStatus DiscWriter::FormatAs(Window window, FormatType type, uint8_t subtype, uint32_t sectors) {
  FormatCapacities capacities;
  KO_TRY(mmc_.ReadFormatCapacities(capacities));
  const CapacityDescriptor* const offered = capacities.Find(type);
  if (!offered) return kIncompatibleMedium;

  CapacityDescriptor format = *offered;
  format.type = static_cast<uint8_t>(Raw(type) << CapacityDescriptor::kFormatTypeShift | subtype);
  if (sectors != kLargestSize) {
    // Sizes are rounded up to whole blocking units: with a factor of 16, 100 sectors become 112,
    // and 0 becomes 16. Working in 64 bits keeps a size near the 32-bit limit from wrapping to a
    // small one and passing the check below.
    const uint64_t wanted = RoundUp(std::max<uint64_t>(sectors, 1), BlockingFactorOf(info()));
    if (wanted > offered->blocks) return DevStatus::NoSpace;
    format.blocks = static_cast<uint32_t>(wanted);
  }
  return mmc_.FormatUnit(window, format);
}

}  // namespace ko
