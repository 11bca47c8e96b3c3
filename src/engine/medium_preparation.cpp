/*
 * Brings a medium into the state that a recording needs and adjusts the caller's close type to it.
 * Run takes the steps in a fixed order: erasing, book type, layer boundary, formatting, CD-Text.
 * Steps that change the medium apply the shared session again, so that later ones work with a
 * valid layout. FormatTrack also works without a MediumPreparation: it opens the track, asks
 * MakeFormatRequest what is needed, and refreshes the medium's facts after closing. The book type
 * is the one change undone, when the object is destroyed.
 */
#include "engine/medium_preparation.h"

#include "engine/zone_writer.h"
#include "runtime/report.h"

namespace ko {
namespace {

using enum MediumType;

struct PresentBookType {
  MediumType posesAs;
  bool isDefault;
};

std::optional<PresentBookType> BookTypeOf(const DevBookTypes& types, MediumType type) {
  const auto present = [&](MediumType posesAs, uint32_t bit) -> std::optional<PresentBookType> {
    // Invalid means that there is no book type to change, so SetBookType does nothing.
    if (posesAs == Invalid) return std::nullopt;
    return PresentBookType{posesAs, (types.defaults & bit) != 0};
  };
  switch (type) {
    case DvdPlusRw: return present(types.plusRw, DevBookTypes::kPlusRwDefault);
    case DvdPlusR: return present(types.plusR, DevBookTypes::kPlusRDefault);
    case DvdPlusRDl: return present(types.plusRDl, DevBookTypes::kPlusRDlDefault);
    default: return std::nullopt;
  }
}

struct BookTypeChange {
  BookTypeSetting wanted;
  BookTypeSetting restored;
};

// Nothing when the drive does what is asked already.
std::optional<BookTypeChange> PlanBookType(BookType requested, PresentBookType present, MediumType type) {
  using enum BookTypeSetting;
  const bool own = present.posesAs == type;
  // The setting to go back to. The drive's default comes first, since a medium may pose as its own
  // type merely because that is the default.
  const BookTypeSetting now = present.isDefault ? DriveDefault : own ? OfMedium : DvdRom;
  if (requested == BookType::DriveDefault && !present.isDefault) return BookTypeChange{DriveDefault, now};
  if (requested == BookType::DvdRom && own) return BookTypeChange{DvdRom, now};
  // A DVD+R that poses as a DVD-ROM, not by default, yields OfMedium as wanted and DvdRom as
  // restored.
  if (requested == BookType::OfMedium && !own) return BookTypeChange{OfMedium, now};
  return std::nullopt;
}

// Nothing when the medium is formatted far enough.
std::optional<DevIncFormatRequest> MakeFormatRequest(const FsVolumeMedia& medium, const DevIncParam& track,
                                                     uint32_t end, CloseType& closeType) {
  const MediumType type = medium.mediaType();

  if (type == DvdRw || type == DvdRwOverwrite) {
    // A track of 100,000 sectors needs no growing for a recording that ends at 80,000.
    if (type == DvdRwOverwrite && end <= track.length) return std::nullopt;
    const bool growsByItself = Has(medium.info().features, RecorderFeatures::QuickGrow);
    // Without QuickGrow the session cannot be closed by itself, so the caller's choice is changed;
    // Disc and None stay as they are.
    if (!growsByItself && closeType == CloseType::Session) closeType = CloseType::None;
    // A drive that grows the format by itself gets no size here, and the present length below; any
    // other must be told the end of the recording.
    if (type == DvdRw)
      return {{FormatAction::FormatForOverwrite, track.mode, growsByItself ? 0 : end, track.blockingFactor}};
    return {{FormatAction::GrowSession, track.mode, growsByItself ? track.length : end, track.blockingFactor}};
  }
  if (type == BdR) {
    return {
        {medium.wholeDiscTrack() ? FormatAction::FormatPseudoOverwrite : FormatAction::FormatSequential, track.mode}};
  }
  // Unless the host asked for formatting, a quick format up to the recording's end will do. The
  // full formats below take no end.
  if (!medium.GetFormatDisc()) return {{FormatAction::QuickFormat, track.mode, end}};
  return {{type == BdRe && !medium.spareAreas() ? FormatAction::FormatWithoutSpareAreas : FormatAction::FullFormat,
           track.mode}};
}

}  // namespace

std::optional<uint32_t> TrackToFormat(const FsVolumeMedia& medium) {
  const DevMediumInfo& info = medium.info();
  const bool blank = info.state == DiscState::Blank;
  const bool asked = medium.GetFormatDisc();
  const auto when = [](bool needed, uint32_t track) { return needed ? std::optional(track) : std::nullopt; };
  switch (medium.mediaType()) {
    case DvdRw: return when(asked, kNextTrack);
    // Returned even if the format already reaches far enough: only the opened track tells its
    // length, so MakeFormatRequest decides.
    case DvdRwOverwrite: return 1;
    case BdR:
      return when(asked && blank && medium.spareAreas() && !Has(info.capabilities, MediumCapabilities::SpareAreas),
                  kNextTrack);
    // A blank BD-RE is formatted even when the host did not ask for it.
    case BdRe: return when(asked || blank, info.firstTrack);
    default: return when(IsRewritableInPlace(medium.mediaType()), info.firstTrack);
  }
}

ResultCode FormatTrack(Window window, FsVolumeMedia& medium, uint32_t track, uint32_t end, CloseType& closeType) {
  DevObject& device = *medium.GetDevice();
  KO_TRY(FsMapError(device.IncOpenTrack(window, track)));
  // A lambda, so that an early return from KO_TRY leaves only this step and the track is still
  // closed below.
  const auto formatOpenTrack = [&] {
    DevIncParam param;
    KO_TRY(device.IncGetParam(window, param));
    const std::optional<DevIncFormatRequest> request = MakeFormatRequest(medium, param, end, closeType);
    if (!request) return DevStatus::Ok;
    KO_TRY(device.IncFormat(window, *request));
    return device.IncGetParam(window, param);
  };
  const ResultCode formatted = FsMapError(formatOpenTrack());
  // The closing call runs whatever the outcome of formatting, whose failure takes precedence in
  // the result.
  KO_TRY(FirstFailure(formatted, FsMapError(device.IncCloseTrack(window))));
  // Formatting can change the type and the track table, which callers read next.
  return medium.Refresh(window);
}

void Announce(const FsVolumeMedia& medium, const char* text) {
  if (medium.kind() == MediumKind::Drive) ReportMessage(text, MsgSeverity::Info);
}

MediumPreparation::~MediumPreparation() {
  // Set only after the drive accepted a change, so there is a device here. The object must live
  // until the recording is over, or the old book type returns too early.
  if (bookTypeToRestore_) Ignore(device().SetDmdi(window_, DiscItem::BookType, {}, Raw(*bookTypeToRestore_), 0));
}

ResultCode MediumPreparation::Run() {
  // An image file has no device, and of all the steps only the layer boundary applies to it.
  if (!medium_.GetDevice()) return SetLayerBoundary();
  KO_TRY(EraseDvdRw());
  KO_TRY(SetBookType());
  KO_TRY(SetLayerBoundary());
  KO_TRY(FormatMedium());

  // Of the media written in place, only these two have anything to finalise.
  const MediumType type = medium_.mediaType();
  if (type == DvdPlusRw) {
    closeType_ = CloseType::Disc;
  } else if (type != DvdRwOverwrite && (IsOverwritable(type) || type == BdRRandom)) {
    closeType_ = CloseType::None;
  }
  return SendCdText();
}

// A DVD-RW that was blanked quickly takes only disc-at-once recordings.
ResultCode MediumPreparation::EraseDvdRw() {
  // GetMediaType counts a DVD-RW that is going to be formatted as overwritable, so it is not
  // erased first.
  if (session_.atOnce() || medium_.GetMediaType() != DvdRw || medium_.info().state != DiscState::Blank) {
    return ResultCode::Ok;
  }
  if (!IsOneOf(device().GetDvdRwMode(window_), DvdRwMode::Erased, DvdRwMode::QuickErased)) return ResultCode::Ok;
  // A simulation must not really erase the disc, and without erasing it cannot go on.
  if (medium_.info().simulating) return ResultCode::RecordingRefused;

  Announce(medium_, "Recording -> erasing DVD-RW to prepare incremental recording ...");
  KO_TRY(FsMapError(device().Erase(window_, EraseKind::Full, 0)));
  KO_TRY(medium_.Refresh(window_));
  return medium_.WrSetSession(window_, session_);
}

ResultCode MediumPreparation::SetBookType() {
  const BookType requested = medium_.options().bookType;
  DevBookTypes types;
  // The book type is optional: a drive that cannot report it records all the same.
  if (requested == BookType::Unchanged ||
      Failed(device().GetDmdi(window_, DiscItem::BookType, AsMutableBytes(types), 0, 0))) {
    return ResultCode::Ok;
  }
  const std::optional<PresentBookType> present = BookTypeOf(types, medium_.mediaType());
  const std::optional<BookTypeChange> change =
      present ? PlanBookType(requested, *present, medium_.mediaType()) : std::nullopt;
  if (!change) return ResultCode::Ok;

  Announce(medium_, "Recording -> setting requested book type for DVD ...");
  // A refused change does not stop the recording either, and leaves nothing to restore.
  if (!Failed(device().SetDmdi(window_, DiscItem::BookType, {}, Raw(change->wanted), 0))) {
    bookTypeToRestore_ = change->restored;
  }
  return medium_.WrSetSession(window_, session_);
}

ResultCode MediumPreparation::SetLayerBoundary() {
  LayerInfo& layers = volume_.layerInfo_;
  if (layers.defaultEnd >= layers.upperLimit) return ResultCode::Ok;
  // If the host chose no boundary, the lowest permitted one is taken: with limits of 1,000,000 and
  // 2,000,000, the first layer ends at 1,000,000.
  const uint32_t end = layers.chosenEnd == LayerInfo::kNotChosen ? layers.lowerLimit : layers.chosenEnd;

  Announce(medium_, "Recording -> setting layer boundary address for DVD+R DL ...");
  KO_TRY(medium_.SetLayers(window_, {layers.layers, layers.oppositeTrackPath, layers.defaultEnd, end}));
  KO_TRY(medium_.WrSetSession(window_, session_));
  // Noted only once the medium and the session have both accepted it. With all four equal, a
  // further call finds nothing to move.
  layers.defaultEnd = layers.upperLimit = layers.lowerLimit = layers.chosenEnd = end;
  return ResultCode::Ok;
}

ResultCode MediumPreparation::FormatMedium() {
  // Set before the early return, because gaps may be passed over on media that need no formatting
  // too.
  if (medium_.CanPassOverGaps()) skipLimit_ = kNoSkipLimit;
  const std::optional<uint32_t> track = TrackToFormat(medium_);
  if (!track) return ResultCode::Ok;

  Announce(medium_, "Recording -> formatting disc to prepare recording ...");
  const FsVolumeZone* const lastZone = volume_.GetLastZone();
  // With no zones the end is 0, for which an already formatted DVD-RW needs no growing.
  KO_TRY(FormatTrack(window_, medium_, *track, lastZone ? lastZone->end() : 0, closeType_));
  KO_TRY(medium_.WrSetSession(window_, session_));
  // Compared only now, as the session has just been laid out anew on the formatted medium.
  return session_.size > session_.room ? ResultCode::NoSpace : ResultCode::Ok;
}

// CD-Text lies in the lead-in of the first session, which only a recording at once writes itself.
// The host asked for the packs, so it hears when they stay behind.
ResultCode MediumPreparation::SendCdText() {
  const Bytes packs = volume_.GetCdText();
  const DevMediumInfo& info = medium_.info();
  if (packs.empty() || !IsRecordableCd(medium_.mediaType())) return ResultCode::Ok;
  // The first reason that applies is the one reported; the recording then continues without
  // CD-Text.
  const char* const left = !session_.atOnce() ? "the session is recorded track at once, and only a session recorded at "
                                                "once carries CD-Text: set WriteOption1 with KoDevSetSpeedAndMode "
                                                "before KoVolMountDev"
                           : !Has(info.features, RecorderFeatures::CdText) ? "the drive cannot record CD-Text"
                           : info.sessions > 1 ? "CD-Text belongs to the first session, which the disc holds already"
                                               : nullptr;
  if (left) {
    ReportMessage(std::string("The CD-Text is not recorded: ") + left, MsgSeverity::Warning);
    return ResultCode::Ok;
  }
  // Bytes after the last whole pack are left off: with packs of 18 bytes, 37 bytes become 36.
  const Bytes wholePacks = packs.first(RoundDown(packs.size(), KO_CDTEXT_PACK_SIZE));
  const ResultCode result = FsMapError(device().WrSetSessionLiaRw(window_, {.packs = wholePacks}));
  // At this point both errors concern the packs, so the host must not take NoSpace for a full
  // disc.
  return IsOneOf(result, ResultCode::BadParameter, ResultCode::NoSpace) ? ResultCode::BadCdText : result;
}

}  // namespace ko
