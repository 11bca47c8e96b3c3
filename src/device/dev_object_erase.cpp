// How much of a rewritable medium can be used, and how one without an erase command is cleared.
#include <algorithm>

#include "base/bytes.h"
#include "device/dev_object.h"
#include "device/format_capacities.h"
#include "device/physical_format.h"
#include "device/session_layout.h"
#include "platform/progress_bar.h"

namespace ko {
namespace {

using enum MediumType;

// A quick erase clears every place at which a file system can be recognised; the last is the anchor at sector 512.
constexpr uint32_t kQuickEraseLength = 513;
// Lower bound for the step of the loop in ClearOpenTrack, which would make no progress if the
// drive's sectorsPerSecond were zero.
constexpr uint32_t kLeastEraseStep = 512;

std::optional<uint32_t> FindFormatCapacity(DevObject& device, Window window, FormatType type) {
  struct {
    CapacityListHeader header;
    CapacityDescriptor descriptors[16];
  } list{};
  if (Failed(device.GetDmdi(window, DiscItem::FormatCapacities, AsMutableBytes(list), 0, 0))) return std::nullopt;

  // The device may announce more descriptors than the 16 held here, so the smaller count is the
  // limit. The division drops an incomplete descriptor at the end.
  const size_t count = std::min(list.header.listLength / sizeof(CapacityDescriptor), std::size(list.descriptors));
  for (const CapacityDescriptor& descriptor : std::span(list.descriptors, count)) {
    if (descriptor.formatType() == type) return descriptor.blocks;
  }
  return std::nullopt;
}

}  // namespace

bool IsErasedByOverwriting(MediumType type) { return IsOneOf(type, DvdPlusRw, DvdRam, Mo512, BdRe, HdDvdRw); }

uint32_t DevObject::GetUsableCapacity(Window window) {
  if (Failed(Open(window))) return kUnknownCapacity;
  // Computed once and then kept. A failed Open stores nothing, so a later call tries again.
  if (!usableCapacity_) usableCapacity_ = ComputeUsableCapacity(window);
  return *usableCapacity_;
}

uint32_t DevObject::ComputeUsableCapacity(Window window) {
  const MediumType type = info().type;
  const uint32_t capacity = info().capacity;
  if (type == DvdRw && formatDisc_) return Remainder(capacity, kDvdRwOverwriteLoss);

  const bool blank = info().state == DiscState::Blank;
  const bool hasSpareAreas = Has(info().capabilities, MediumCapabilities::SpareAreas);
  std::optional<FormatType> format;
  if (type == BdR && blank && formatDisc_ && spareAreas_ && !hasSpareAreas) {
    format = FormatType::BdRWithSpareAreas;
  } else if (type == BdRe && (blank || formatDisc_) && !(spareAreas_ && hasSpareAreas)) {
    // The capacity without spare areas applies only if a format is requested without them. A blank
    // disc with formatDisc_ unset is measured with spare areas, whatever spareAreas_ says.
    format = formatDisc_ && !spareAreas_ ? FormatType::BdReWithoutSpareAreas : FormatType::BdReWithSpareAreas;
  }
  // If the device fails to answer or does not list the format, the plain capacity stands.
  return format ? FindFormatCapacity(*this, window, *format).value_or(capacity) : capacity;
}

std::optional<uint32_t> DevObject::GetFormattedLength(Window window) {
  PhysicalFormat format{};
  if (Failed(GetDmdi(window, DiscItem::PhysicalFormat, AsMutableBytes(format), 0, 0))) return std::nullopt;
  if (format.layers() > 1 || format.lastSector == 0) return std::nullopt;
  // lastSector is itself part of the area, so adding a whole block before rounding down gives the
  // length rounded up. With blocks of 16 and sectors 0 to 99, 99 + 16 = 115 becomes 112, which
  // covers the 100 sectors.
  return RoundDown(Remainder(format.lastSector + kDvdEccBlock, format.firstSector), kDvdEccBlock);
}

DevStatus DevObject::EraseWithProgress(Window window, EraseKind kind) {
  const MediumType type = info().type;
  if (!IsErasedByOverwriting(type) || (type == DvdPlusRw && !info().hasTracks())) return DevStatus::Ok;

  uint32_t sectors = info().capacity;
  if (type == DvdPlusRw) sectors = std::min(sectors, GetFormattedLength(window).value_or(sectors));
  if (sectors == 0) return DevStatus::Ok;
  // Only Full and Quick can be done by overwriting. The check comes after the early returns, so a
  // medium with nothing to erase here reports Ok for the other kinds too.
  if (kind > EraseKind::Quick) return DevStatus::BadParameter;
  if ((desc_.writableMedia & MediumTypeToMask(type)) == 0) return DevStatus::NotWritable;

  KO_TRY(IncOpenTrack(window, 1));
  ProgressBar bar(BarKind::Erasing);
  bar.SetText1("Erasing disc");
  DevStatus status = ClearOpenTrack(window, kind, sectors, bar);
  // The track is closed even if clearing failed, and the earlier failure is the one reported.
  status = FirstFailure(status, IncCloseTrack(window));
  if (!Failed(status) && type == DvdPlusRw) {
    status = FinaliseSession(window, SessionFormat::Automatic, CloseType::Disc, {});
  }
  bar.SetPos(ProgressBar::kFull);
  return status;
}

DevStatus DevObject::ClearOpenTrack(Window window, EraseKind kind, uint32_t sectors, ProgressBar& bar) {
  DevIncParam track;
  KO_TRY(PrepareTrackForErasing(window, track));
  // A blank BD-RE needs no zeros, but the preparation above may still have formatted it, and the
  // flush below still runs.
  if (info().type == BdRe && info().state == DiscState::Blank) sectors = 0;
  sectors = std::min(sectors, track.length);
  if (kind == EraseKind::Quick) {
    // The quick length is rounded up to whole blocks: 513 becomes 528 with a blocking factor of
    // 16. A factor of 0 is taken as 1.
    sectors = std::min(sectors, RoundUp(kQuickEraseLength, std::max(track.blockingFactor, 1U)));
  }
  bar.SetRange(sectors);

  // A seek writes zeros on its way.
  const uint32_t step = std::max(kLeastEraseStep, info().sectorsPerSecond);
  DevStatus status = DevStatus::Ok;
  for (uint32_t done = 0; done < sectors && !Failed(status);) {
    const uint32_t count = std::min(step, sectors - done);
    uint32_t address = track.start + done;
    // A byte position, widened before the multiplication: with 2048-byte blocks, 32 bits would
    // overflow from sector 2,097,152 on.
    const uint64_t target = (uint64_t{address} + count) * info().blockSize;
    uint64_t reached = 0;
    status = IncSeek(window, address, target, reached);
    if (!Failed(status) && reached != target) status = DevStatus::IoError;
    done += count;
    bar.AddPos(count);
  }
  return FirstFailure(status, IncFlush(window, FlushKind::Synchronise));
}

DevStatus DevObject::PrepareTrackForErasing(Window window, DevIncParam& track) {
  KO_TRY(IncGetParam(window, track));
  // A BD-RE is formatted again only if a format is requested and its present defect management
  // differs from the wanted one.
  if (info().type == BdRe && formatDisc_ && spareAreas_ != Has(track.writeCode, WriteCode::DefectManagement)) {
    const FormatAction action = spareAreas_ ? FormatAction::QuickFormat : FormatAction::FormatWithoutSpareAreas;
    KO_TRY(IncFormat(window, {.action = action, .mode = track.mode}));
    // The format can alter the track's parameters, and the write code below is built from them.
    KO_TRY(IncGetParam(window, track));
  }
  KO_TRY(IncFormatCode(window, track.writeCode | WriteCode::Valid | WriteCode::Immediate));
  return IncGetParam(window, track);
}

}  // namespace ko
