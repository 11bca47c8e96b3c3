// The answer to GET CONFIGURATION (MMC-5 5 and 6.6): the media that a drive takes, the one it holds, and what it can
// do.
#pragma once

#include <vector>

#include "base/bytes.h"
#include "runtime/medium_type.h"

namespace ko {

enum class Feature : uint16_t {
  ProfileList = 0x0000,
  Core = 0x0001,
  RemovableMedium = 0x0003,
  WriteProtect = 0x0004,
  CdRead = 0x001E,
  RandomWritable = 0x0020,
  IncrementalWritable = 0x0021,
  DefectManagement = 0x0024,
  DefectReporting = 0x0029,
  DvdPlusRw = 0x002A,
  DvdPlusR = 0x002B,
  RigidOverwrite = 0x002C,
  CdTrackAtOnce = 0x002D,
  CdMastering = 0x002E,
  DvdRWrite = 0x002F,
  DvdPlusRDl = 0x003B,
  BdWrite = 0x0041,
  CdAudioPlay = 0x0103,
  DvdCss = 0x0106,
  SerialNumber = 0x0108,
};

// A bit in a feature's data. Without a mask it stands for the feature itself.
struct FeatureBit {
  Feature feature;
  uint8_t mask = 0;
  uint8_t byte = 0;
};

inline constexpr FeatureBit kCdTestWrite{Feature::CdTrackAtOnce, 0x04};
inline constexpr FeatureBit kCdUnderrunFree{Feature::CdTrackAtOnce, 0x40};
inline constexpr FeatureBit kCdSessionAtOnce{Feature::CdMastering, 0x20};
inline constexpr FeatureBit kCdRawWrite{Feature::CdMastering, 0x08};
inline constexpr FeatureBit kCdTextWrite{Feature::CdMastering, 0x01};
inline constexpr FeatureBit kCdTextRead{Feature::CdRead, 0x01};
inline constexpr FeatureBit kCdC2Pointers{Feature::CdRead, 0x02};
inline constexpr FeatureBit kDvdTestWrite{Feature::DvdRWrite, 0x04};
inline constexpr FeatureBit kDvdUnderrunFree{Feature::DvdRWrite, 0x40};

class MmcFeatures {
 public:
  MmcFeatures() = default;
  explicit MmcFeatures(ByteVector answer) : answer_(std::move(answer)) {}

  bool HoldsMedium() const;
  // Unknown for a medium that we have no name for.
  MediumType currentMedium() const;
  std::vector<MediumType> ReadableMedia() const;
  std::vector<MediumType> WritableMedia() const;

  bool Has(FeatureBit bit) const;
  bool Has(Feature feature) const { return Has(FeatureBit{feature}); }
  // Whether it applies to the medium in the drive.
  bool IsCurrent(Feature feature) const;
  // What follows the feature's header; empty when the drive lacks it.
  Bytes DataOf(Feature feature) const;

 private:
  // With the header.
  Bytes Find(Feature feature) const;
  std::vector<MediumType> ListMedia(bool writable) const;

  ByteVector answer_;
};

}  // namespace ko
