// The options of a device object, and the small operations that it builds from the virtual ones.
#include "device/dev_object.h"

#include <utility>

#include "base/bytes.h"
#include "base/endian.h"
#include "device/session_layout.h"

namespace ko {
namespace {

// DiscItem::RecordingManagement of a DVD-RW: the address of the newest block, then the block asked for.
struct RecordingManagementData {
  Be32 lastRecorded;
  uint8_t linkingLoss[kDataSectorSize];
  Be16 format;
  uint8_t discStatus;
  uint8_t rest[kDataSectorSize - 3];

  bool TellsStatus() const { return IsOneOf(format.value(), 1, 3); }
  bool PointsElsewhere() const { return format == 2; }

  // Of a block that points elsewhere: where the block that tells the status lies.
  std::optional<uint32_t> CurrentBlock() const {
    constexpr uint8_t kAddressKind = 0x70;
    constexpr uint8_t kFirstSectorOfBlock = 0x10;
    if ((discStatus & kAddressKind) == 0) return Remainder(lastRecorded, kDvdEccBlock - 1);
    if ((discStatus & kAddressKind) == kFirstSectorOfBlock) return lastRecorded;
    return std::nullopt;
  }
};
// The record is filled as raw bytes, so it must have no padding: 4 + 2,048 + 2 + 1 + 2,045 =
// 4,100.
static_assert(sizeof(RecordingManagementData) == 4100);

}  // namespace

DevObject::DevObject(DevKind kind, DevDesc desc) : kind_(kind), desc_(std::move(desc)) { ResetCommonState(); }

// Goes through the setters, so that a switch that changes also drops the capacity cached for its
// old value.
void DevObject::TakeOptionsFrom(const DevObject& original) {
  options_ = original.options_;
  SetFormatDisc(original.formatDisc_);
  SetSpareAreas(original.spareAreas_);
}

void DevObject::ResetCommonState() {
  stale_ = true;
  write_ = {};
  usableCapacity_.reset();
  ResetOwnSession();
}

void DevObject::OnMediumRead() {
  stale_ = false;
  // During a recording the disc cannot be changed, and the layout must keep the capacity that it was made for.
  if (!write_.mode) usableCapacity_.reset();
}

DevStatus DevObject::GetInfo(Window window, bool refresh) {
  // Set even without `refresh`: Open reads the medium again only when it is stale.
  stale_ = true;
  if (refresh) Refresh(window);
  return Open(window);
}

void DevObject::SetFormatDisc(bool on) {
  // The exchange yields the old value, so setting the switch to what it already is keeps the
  // cached capacity.
  if (std::exchange(formatDisc_, on) != on) usableCapacity_.reset();
}

void DevObject::SetSpareAreas(bool on) {
  if (std::exchange(spareAreas_, on) != on) usableCapacity_.reset();
  if (!on) wholeDiscTrack_ = false;
}

void DevObject::SetWholeDiscTrack(bool on) {
  wholeDiscTrack_ = on;
  if (on) SetSpareAreas(true);
}

CloseType DevObject::EffectiveCloseType(CloseType requested) const {
  return requested == CloseType::Disc && options_.compatibleClose ? CloseType::DiscCompatible : requested;
}

std::optional<DvdRwMode> DevObject::GetDvdRwMode(Window window) {
  if (Failed(Open(window)) || !IsOneOf(info().type, MediumType::DvdRw, MediumType::DvdRwOverwrite)) return std::nullopt;

  RecordingManagementData data{};
  const auto read = [&](uint32_t address) {
    return GetDmdi(window, DiscItem::RecordingManagement, AsMutableBytes(data), address, 0);
  };
  constexpr uint32_t kCopies = 4;
  // Tries the starts of the first four ECC blocks in turn. A copy that cannot be read, or does not
  // tell the status, gives way to the next.
  for (uint32_t address = 0; address < kCopies * kDvdEccBlock; address += kDvdEccBlock) {
    const DevStatus status = read(address);
    // The drive rejects the request itself, so the other copies would fare no better.
    if (SenseKeyOf(status) == SenseKey::IllegalRequest) break;
    if (Failed(status)) continue;

    if (data.PointsElsewhere()) {
      const std::optional<uint32_t> current = data.CurrentBlock();
      if (!current) continue;
      // A pointer must lead beyond the block just read. This also keeps the subtraction below from
      // wrapping, as the address is then at least one ECC block.
      if (*current < address + kDvdEccBlock) break;
      // The block before is read only if the newest one fails. Either read replaces `data`, so the
      // test below judges the block pointed to; a second pointer is not followed.
      if (Failed(read(*current)) && Failed(read(*current - kDvdEccBlock))) break;
    }
    if (data.TellsStatus()) return static_cast<DvdRwMode>(data.discStatus);
  }
  return std::nullopt;
}

DevStatus DevObject::PreviewClosing(Window window, SessionClosing& closing) {
  closing = {};
  KO_TRY(Open(window));
  const DevMedium& disc = medium();
  if (!disc.info.appendable) return DevStatus::Ok;
  // Counts back from the last track to the first one of another session: with tracks 1 and 2 in
  // session 1, 3 to 5 in session 2 and `sessions` at 2, `closed` becomes 3. HasTrack refuses 0,
  // which ends the loop before the number can wrap.
  for (uint32_t number = disc.info.lastTrack; disc.info.HasTrack(number); --number) {
    if (disc.tracks[number].session != disc.info.sessions) break;
    ++closing.closed;
  }
  return DevStatus::Ok;
}

DevStatus DevObject::FindWritableTrack(Window window, DevIncParam& param) {
  KO_TRY(Open(window));
  if (!info().hasTracks() || !Has(info().capabilities, MediumCapabilities::TrackQuery)) return DevStatus::NotPossible;

  // The counter is wider than the 8-bit track numbers, so the loop ends even if the last track is
  // 255.
  for (uint32_t track = info().firstTrack; track <= info().lastTrack; ++track) {
    if (medium().tracks[track].state != TrackState::Open) continue;
    KO_TRY(IncGetParamOfTrack(window, track, param));
    if (param.freeSectors != 0) return DevStatus::Ok;
  }
  return DevStatus::NoSpace;
}

DevStatus DevObject::IncFormatCode(Window window, WriteCode code) {
  DevIncParam track;
  KO_TRY(IncGetParam(window, track));
  // Hands the track's present mode, length and packet size back, so that only the write code
  // differs.
  return IncFormat(window, {FormatAction::ChangeOpenTrack, track.mode, track.length, track.packetSize, code});
}

DevReadTracksParam DevObject::InitReadTracksParam() const {
  DevReadTracksParam param;
  // One option rules both: without the sub-channel, pre-gaps are not asked for either.
  // InitPlayTracksParam leaves `withPreGap` at its default.
  param.readSubChannel = param.withPreGap = copy_.options.readSubChannel;
  return param;
}

DevPlayTracksParam DevObject::InitPlayTracksParam() const {
  DevPlayTracksParam param;
  param.readSubChannel = copy_.options.readSubChannel;
  return param;
}

ResultCode DevObject::CopyCloseDev(Window /*window*/) {
  // Drops the options along with the open flag, so the Init functions start from the defaults
  // again.
  copy_ = {};
  return ResultCode::Ok;
}

}  // namespace ko
