/*
 * Answers questions from the raw bytes of a GET CONFIGURATION answer, which are kept as they came
 * and walked afresh for each question. The fixed header gives the current profile; the feature
 * descriptors behind it are searched in order by Find, on which the feature lookups rest. The
 * lists of media combine two lookups: the drive's profile list names the media, and kProfiles
 * tells which other feature proves that the drive records them.
 */
#include "device/drive/mmc_features.h"

#include <optional>

#include "base/byte_reader.h"
#include "base/endian.h"
#include "base/flags.h"

namespace ko {
namespace {

struct ConfigurationHeader {
  Be32 length;
  uint8_t reserved[2];
  Be16 currentProfile;
};

struct FeatureHeader {
  static constexpr uint8_t kCurrent = 0x01;

  Be16 code;
  uint8_t flags;
  uint8_t length;
};

struct ProfileDescriptor {
  Be16 profile;
  uint8_t flags[2];
};

// Drives that only read a medium list its profile too, so it takes a feature to tell that they record it.
struct Profile {
  uint16_t number;
  MediumType type;
  // Left empty, it keeps the profile out of WritableMedia whatever features the drive reports.
  std::optional<FeatureBit> recordedWith;
};

// For the DVD+ profiles the presence of the feature is not enough: this bit in its first data byte
// must be set too.
constexpr uint8_t kWriteBit = 0x01;

constexpr Profile kProfiles[] = {
    {0x08, MediumType::CdRom},
    {0x09, MediumType::CdR, {{Feature::CdTrackAtOnce}}},
    {0x0A, MediumType::CdRw, {{Feature::CdTrackAtOnce}}},
    {0x10, MediumType::DvdRom},
    {0x11, MediumType::DvdR, {{Feature::DvdRWrite}}},
    {0x12, MediumType::DvdRam, {{Feature::RandomWritable}}},
    {0x13, MediumType::DvdRwOverwrite, {{Feature::RigidOverwrite}}},
    {0x14, MediumType::DvdRw, {{Feature::DvdRWrite}}},
    {0x15, MediumType::DvdRDl, {{Feature::DvdRWrite}}},
    {0x16, MediumType::DvdRDl, {{Feature::DvdRWrite}}},
    {0x1A, MediumType::DvdPlusRw, {{Feature::DvdPlusRw, kWriteBit}}},
    {0x1B, MediumType::DvdPlusR, {{Feature::DvdPlusR, kWriteBit}}},
    {0x2B, MediumType::DvdPlusRDl, {{Feature::DvdPlusRDl, kWriteBit}}},
    {0x40, MediumType::BdRom},
    {0x41, MediumType::BdR, {{Feature::BdWrite}}},
    {0x42, MediumType::BdRRandom, {{Feature::BdWrite}}},
    {0x43, MediumType::BdRe, {{Feature::BdWrite}}},
    {0x50, MediumType::HdDvdRom},
};

const Profile* FindProfile(uint16_t number) {
  const auto found = std::ranges::find(kProfiles, number, &Profile::number);
  return found == std::end(kProfiles) ? nullptr : found;
}

}  // namespace

bool MmcFeatures::HoldsMedium() const { return ByteReader(answer_).Read<ConfigurationHeader>().currentProfile != 0; }

MediumType MmcFeatures::currentMedium() const {
  const Profile* const profile = FindProfile(ByteReader(answer_).Read<ConfigurationHeader>().currentProfile);
  return profile ? profile->type : MediumType::Unknown;
}

std::vector<MediumType> MmcFeatures::ReadableMedia() const { return ListMedia(false); }

std::vector<MediumType> MmcFeatures::WritableMedia() const { return ListMedia(true); }

std::vector<MediumType> MmcFeatures::ListMedia(bool writable) const {
  std::vector<MediumType> types;
  for (ByteReader list(DataOf(Feature::ProfileList)); !list.AtEnd();) {
    const Profile* const profile = FindProfile(list.Read<ProfileDescriptor>().profile);
    if (!profile || (writable && !(profile->recordedWith && Has(*profile->recordedWith)))) continue;
    // Profiles can share a type: 0x15 and 0x16 both give DvdRDl, which is listed once.
    if (std::ranges::find(types, profile->type) == types.end()) types.push_back(profile->type);
  }
  std::ranges::sort(types);
  return types;
}

bool MmcFeatures::Has(FeatureBit bit) const {
  // Asks Find and not DataOf, since a feature with length 0 is present although its data is empty.
  if (bit.mask == 0) return !Find(bit.feature).empty();
  // A missing feature, or data too short to hold the byte, counts as a clear bit.
  return (LoadAt<uint8_t>(DataOf(bit.feature), bit.byte).value_or(0) & bit.mask) != 0;
}

bool MmcFeatures::IsCurrent(Feature feature) const {
  return (ByteReader(Find(feature)).Read<FeatureHeader>().flags & FeatureHeader::kCurrent) != 0;
}

Bytes MmcFeatures::DataOf(Feature feature) const { return Slice(Find(feature), sizeof(FeatureHeader)); }

Bytes MmcFeatures::Find(Feature feature) const {
  ByteReader reader(answer_);
  reader.Skip(sizeof(ConfigurationHeader));
  while (const auto header = reader.Peek<FeatureHeader>()) {
    // The length counts the data alone, so a descriptor with length 4 takes 8 bytes. Taking it
    // also moves the reader on to the next header.
    const Bytes descriptor = reader.Take(sizeof(FeatureHeader) + header->length);
    if (header->code == Raw(feature)) return descriptor;
  }
  return {};
}

}  // namespace ko
