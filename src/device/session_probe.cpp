#include "device/session_probe.h"

#include <numeric>
#include <string_view>

#include "base/endian.h"

namespace ko {
namespace {

constexpr uint32_t kSystemAreaSize = 32 * kKiB;
constexpr uint32_t kLastDescriptorSector = 255;

// ECMA-119 8.4 and 8.5, as far as they tell one format from another.
struct DescriptorHead {
  enum Type : uint8_t { kPrimary = 1, kSupplementary = 2, kTerminator = 255 };

  Type type;
  char standard[5];
  uint8_t versionAndFlags[2];
  char system[32];
  char volume[32];
  uint8_t reserved1[8];
  Both32 volumeSpaceSize;
  char escapeSequence[3];
  uint8_t reserved2[355];
  char mtrMark[4];
  uint8_t reserved3[574];
  char xaMark[8];
};
static_assert(sizeof(DescriptorHead) == 1032);

struct HighSierraHead {
  Both32 sector;
  DescriptorHead::Type type;
  char standard[5];
};
static_assert(sizeof(HighSierraHead) == 14);

// ECMA-167 3/7.2
struct TagHead {
  Le16 identifier;
  Le16 version;
  uint8_t checksum;
  uint8_t rest[11];
};
static_assert(sizeof(TagHead) == 16);

template <size_t kSize>
bool Reads(const char (&field)[kSize], std::string_view beginning) {
  return std::string_view(field, kSize).starts_with(beginning);
}

class SessionProbe {
 public:
  SessionProbe(DevMediumInfo& info, uint32_t start, BlockReader read)
      : info_(info),
        start_(start),
        read_(read),
        step_(DivideRoundingUp(kDataSectorSize, info.blockSize)),
        buffer_(size_t{step_} * info.blockSize) {}

  void WalkDescriptors() {
    for (uint32_t offset = DivideRoundingUp(kSystemAreaSize, info_.blockSize); offset <= kLastDescriptorSector;
         offset += step_) {
      if (Failed(Read(start_ + offset, step_)) || !TakeDescriptor(start_ + offset)) return;
    }
  }

  // OSTA UDF 2.2.3: a session that is still open may have its anchor at 512.
  void LookForAnchor() {
    constexpr uint32_t kAnchorSector = 256;
    constexpr uint32_t kInterimAnchorSector = 512;
    DevStatus status = Read(start_ + kAnchorSector, 1);
    if (IsOneOf(SenseKeyOf(status), SenseKey::BlankCheck, SenseKey::IllegalRequest)) {
      status = Read(start_ + kInterimAnchorSector, 1);
    }
    if (!Failed(status) && HoldsAnchor()) info_.fileSystems |= DiscFileSystems::Udf;
  }

 private:
  DevStatus Read(uint32_t sector, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      KO_TRY(read_(sector + i, MutableBytes(buffer_).subspan(size_t{i} * info_.blockSize, info_.blockSize)));
    }
    return DevStatus::Ok;
  }

  // False when the walk ends here.
  bool TakeDescriptor(uint32_t sector) {
    const auto head = *LoadAt<DescriptorHead>(buffer_);
    if (Reads(head.standard, "CD001")) {
      if (head.type == DescriptorHead::kPrimary) TakePrimary(head);
      if (head.type == DescriptorHead::kSupplementary) TakeSupplementary(head);
      return head.type != DescriptorHead::kTerminator;
    }
    if (Reads(head.standard, "CD-I ")) {
      info_.fileSystems |= DiscFileSystems::Iso9660;
      info_.state = DiscState::CdI;
      return true;
    }
    const auto highSierra = *LoadAt<HighSierraHead>(buffer_);
    if (Reads(highSierra.standard, "CDROM") && highSierra.sector == sector) {
      if (highSierra.type == DescriptorHead::kPrimary) info_.fileSystems |= DiscFileSystems::HighSierra;
      return highSierra.type != DescriptorHead::kTerminator;
    }
    if (Reads(head.standard, "BEA01")) info_.fileSystems |= DiscFileSystems::Udf;
    return false;
  }

  void TakePrimary(const DescriptorHead& head) {
    info_.fileSystems |= DiscFileSystems::Iso9660;
    if (Reads(head.mtrMark, "MTR ")) {
      info_.state = DiscState::Mtr;
    } else if (Reads(head.xaMark, "CD-XA001")) {
      info_.state = Reads(head.system, "CD-RTOS CD-BRIDGE") ? DiscState::Bridge : DiscState::Xa;
    } else if (DisguisesAudio(head)) {
      info_.capabilities |= MediumCapabilities::Protected;
    }
  }

  // A pressed disc that shows a computer nothing but one data track, in a second session.
  bool DisguisesAudio(const DescriptorHead& head) const {
    constexpr uint32_t kClaimedSize = 409'600;
    return info_.type == MediumType::CdRom && info_.firstSession == 2 && info_.firstTrack == info_.lastTrack &&
           Reads(head.volume, "AUDIO           ") && head.volumeSpaceSize == kClaimedSize;
  }

  void TakeSupplementary(const DescriptorHead& head) {
    const std::string_view escape(head.escapeSequence, sizeof(head.escapeSequence));
    if (!IsOneOf(escape, "%/@", "%/C", "%/E")) return;
    info_.fileSystems |= DiscFileSystems::Joliet;
    if (info_.state == DiscState::Xa) info_.state = DiscState::Bridge;
  }

  bool HoldsAnchor() const {
    constexpr uint16_t kAnchor = 0x0002;
    constexpr uint16_t kPrivateAnchor = 0xFF02;
    const auto tag = *LoadAt<TagHead>(buffer_);
    const Bytes bytes = AsBytes(tag);
    const auto sum = static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0) - tag.checksum);
    return IsOneOf(tag.identifier.value(), kAnchor, kPrivateAnchor) && sum == tag.checksum;
  }

  DevMediumInfo& info_;
  uint32_t start_;
  BlockReader read_;
  uint32_t step_;  // the blocks of one descriptor
  ByteVector buffer_;
};

const DevTrackEntry& FirstTrackOfSession(const DevMedium& medium, uint8_t number) {
  while (number > medium.info.firstTrack && medium.tracks[number - 1].session == medium.tracks[number].session)
    --number;
  return medium.tracks[number];
}

}  // namespace

void DetectSessionFormat(DevMedium& medium, uint8_t lastRecordedTrack, BlockReader read) {
  // The file systems of a session with a directly recorded file are still to come.
  if (medium.OffersReservedTrack() && medium.info.lastTrack > 2) {
    lastRecordedTrack = std::min(lastRecordedTrack, static_cast<uint8_t>(medium.info.lastTrack - 2));
  }
  DevMediumInfo& info = medium.info;
  info.selectedVolume = 0;
  info.fileSystems = DiscFileSystems::None;

  if (info.HasTrack(lastRecordedTrack) && info.blockSize != 0) {
    const DevTrackEntry& track = FirstTrackOfSession(medium, lastRecordedTrack);
    if (!IsAudio(track.mode)) {
      SessionProbe probe(info, track.start, read);
      probe.WalkDescriptors();
      if (!Has(info.fileSystems, DiscFileSystems::Udf)) probe.LookForAnchor();
    }
  }

  const bool usedLikeHardDisk =
      IsMagnetoOptical(info.type) || IsOneOf(info.type, MediumType::BdRRandom, MediumType::BdRe);
  if (usedLikeHardDisk && info.fileSystems == DiscFileSystems::None) info.fileSystems = DiscFileSystems::Unrecognised;
}

}  // namespace ko
