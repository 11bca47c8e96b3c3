/*
 * Translates what a drive reports about itself into the flags and lists of koDevCapaInfo.
 * ReadCapabilities fetches two sources, the MMC features and the older capabilities page; without
 * the features it fails, while a failure to get the page is ignored. Constant tables pair a bit of
 * either source with a flag for the host, and the FlagsOf overloads combine the flags of the bits
 * that are set. Numeric codes go through LookUp, and DescribeAudio handles the audio fields, which
 * depend on one another.
 */
#include "device/drive/capabilities.h"

#include <utility>

namespace ko {
namespace {

// By the numbers of the Core feature (MMC-5 5.3.2) and of the Removable Medium feature (5.3.4).
constexpr uint32_t kInterfaces[] = {KO_INTERFACE_UNKNOWN, KO_INTERFACE_SCSI,         KO_INTERFACE_ATAPI,
                                    KO_INTERFACE_1394,    KO_INTERFACE_1394A,        KO_INTERFACE_FIBRE_CHANNEL,
                                    KO_INTERFACE_1394B,   KO_INTERFACE_SERIAL_ATAPI, KO_INTERFACE_USB};
// Indexed by a three-bit loader type. Types 4 and 5 are both changers; 6 and 7 lie past the end,
// so LookUp gives 0 for them.
constexpr uint32_t kLoaders[] = {KO_LOADER_CADDY,   KO_LOADER_TRAY,    KO_LOADER_POP_UP,
                                 KO_LOADER_UNKNOWN, KO_LOADER_CHANGER, KO_LOADER_CHANGER};
// The loader type is in the top three bits of the byte: 0x29 >> 5 is 1, a tray.
constexpr int kLoaderShift = 5;

using FeatureFlag = std::pair<FeatureBit, uint32_t>;
using PageFlag = std::pair<CapabilityBit, uint32_t>;

constexpr FeatureFlag kLoaderFlags[] = {
    {{Feature::RemovableMedium, 0x01}, KO_LOADER_LOCKS},
    {{Feature::RemovableMedium, 0x08}, KO_LOADER_EJECTS},
    {{Feature::RemovableMedium, 0x10}, KO_LOADER_LOADS},
};

constexpr FeatureFlag kReadFeatures[] = {{kCdTextRead, KO_READS_CD_TEXT}, {{Feature::DvdCss}, KO_READS_CSS}};

// Some flags appear twice, once for CD and once for DVD; either bit is enough to set them.
constexpr FeatureFlag kWriteFlags[] = {
    {kCdTestWrite, KO_WRITES_TEST},
    {kDvdTestWrite, KO_WRITES_TEST},
    {kCdUnderrunFree, KO_WRITES_WITHOUT_UNDERRUNS},
    {kDvdUnderrunFree, KO_WRITES_WITHOUT_UNDERRUNS},
    {{Feature::CdTrackAtOnce}, KO_WRITES_TRACK_AT_ONCE},
    {kCdSessionAtOnce, KO_WRITES_SESSION_AT_ONCE},
    {kCdRawWrite, KO_WRITES_RAW},
    {{Feature::IncrementalWritable}, KO_WRITES_INCREMENTALLY},
    {kCdTextWrite, KO_WRITES_CD_TEXT},
    {{Feature::RandomWritable}, KO_WRITES_AT_RANDOM},
};

constexpr FeatureFlag kDefectFlags[] = {{{Feature::DefectManagement}, KO_DEFECTS_MANAGED},
                                        {{Feature::DefectReporting}, KO_DEFECTS_REPORTED}};

constexpr PageFlag kReadFlags[] = {
    {CapabilityBit::Mode2Form1, KO_READS_MODE2_FORM1},     {CapabilityBit::Mode2Form2, KO_READS_MODE2_FORM2},
    {CapabilityBit::MultiSession, KO_READS_MULTISESSION},  {CapabilityBit::CatalogNumber, KO_READS_CATALOG},
    {CapabilityBit::SubChannelRw, KO_READS_SUBCHANNEL_RW}, {CapabilityBit::Isrc, KO_READS_ISRC},
    {CapabilityBit::BarCode, KO_READS_BAR_CODE},
};

// DescribeAudio uses this table only if AudioCommands is set, so the other bits count for nothing
// without it.
constexpr PageFlag kExtractionFlags[] = {
    {CapabilityBit::AudioCommands, KO_AUDIO_EXTRACTS},
    {CapabilityBit::AccurateStream, KO_AUDIO_ACCURATE},
    {CapabilityBit::C2Pointers, KO_AUDIO_C2_POINTERS},
    {CapabilityBit::CorrectedRw, KO_AUDIO_CORRECTED_RW},
};

uint32_t FlagsOf(const MmcFeatures& features, std::span<const FeatureFlag> table) {
  uint32_t flags = 0;
  for (const auto& [bit, flag] : table) flags |= features.Has(bit) ? flag : 0;
  return flags;
}

bool HasBit(const CapabilitiesPage& page, CapabilityBit bit) { return (page.cdFlags & Raw(bit)) != 0; }

uint32_t FlagsOf(const CapabilitiesPage& page, std::span<const PageFlag> table) {
  uint32_t flags = 0;
  for (const auto& [bit, flag] : table) flags |= HasBit(page, bit) ? flag : 0;
  return flags;
}

// The index comes from the drive, so a code beyond the table must not be used to read it. The
// interface table ends at 8, USB; a code of 9 gives 0.
uint32_t LookUp(std::span<const uint32_t> table, size_t index) { return index < table.size() ? table[index] : 0; }

// Types beyond the size of the list are dropped. Unused places are not written, so they keep the
// zeros that ReadCapabilities put there.
void ListMedia(const std::vector<MediumType>& types, uint32_t (&list)[KO_MAX_CAPA_MEDIA]) {
  for (size_t i = 0; i < std::min(types.size(), std::size(list)); ++i) list[i] = MediumTypeToApi(types[i]);
}

void DescribeAudio(const CapabilitiesPage& page, koDevCapaInfo& info) {
  constexpr uint8_t kSeparateVolume = 0x01;
  constexpr uint8_t kSeparateMute = 0x02;
  // This assigns while the lines below add to the value, so it has to come first.
  if (HasBit(page, CapabilityBit::AudioCommands)) info.AudioFlags = FlagsOf(page, kExtractionFlags);
  // A drive that cannot play audio keeps its extraction flags, but gets no volume, mute or port
  // flags and VolumeLevels stays 0.
  if (!HasBit(page, CapabilityBit::AudioPlay)) return;
  info.AudioFlags |= KO_AUDIO_PLAYS;
  if (page.volumeFlags & kSeparateVolume) info.AudioFlags |= KO_AUDIO_SEPARATE_VOLUME;
  if (page.volumeFlags & kSeparateMute) info.AudioFlags |= KO_AUDIO_SEPARATE_MUTE;
  if (HasBit(page, CapabilityBit::DigitalPorts)) info.AudioFlags |= KO_AUDIO_DIGITAL_PORT;
  info.VolumeLevels = page.volumeLevels;
}

}  // namespace

DevStatus ReadCapabilities(Mmc& mmc, koDevCapaInfo& info) {
  constexpr uint8_t kReadsFixedPackets = 0x04;
  Ignore(mmc.ClearNotices());
  MmcFeatures features;
  KO_TRY(mmc.GetConfiguration(features));
  CapabilitiesPage page;
  Ignore(mmc.GetCapabilitiesPage(page));

  // Replaces the whole structure and zeroes the fields not named here, so the caller need not
  // clear it and the steps below must follow. If the features cannot be read, the caller's
  // structure is left as it was. A missing Core feature counts as interface 0, unknown.
  info = {.StructLength = sizeof(info),
          .Interface = LookUp(kInterfaces, LoadAt<Be32>(features.DataOf(Feature::Core)).value_or(0)),
          .LoaderFlags = FlagsOf(features, kLoaderFlags),
          .ReadFlags = FlagsOf(features, kReadFeatures) | FlagsOf(page, kReadFlags),
          .WriteFlags = FlagsOf(features, kWriteFlags),
          .DefectFlags = FlagsOf(features, kDefectFlags)};
  if (const auto loader = LoadAt<uint8_t>(features.DataOf(Feature::RemovableMedium))) {
    info.Loader = LookUp(kLoaders, *loader >> kLoaderShift);
  }
  // This bit is in readMedia and not in cdFlags, so the page tables cannot hold it.
  if (page.readMedia & kReadsFixedPackets) info.ReadFlags |= KO_READS_FIXED_PACKETS;
  ListMedia(features.ReadableMedia(), info.ReadMedia);
  ListMedia(features.WritableMedia(), info.WriteMedia);
  DescribeAudio(page, info);
  return DevStatus::Ok;
}

}  // namespace ko
