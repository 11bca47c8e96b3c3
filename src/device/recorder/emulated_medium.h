// The disc inside the image recorder: its tracks and sessions, and where their sectors lie in the image file.
// It is a value; DiscImage keeps it in the file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/file_time.h"
#include "base/md5.h"
#include "device/dev_incremental.h"
#include "device/dev_medium.h"
#include "device/dev_session.h"

namespace ko {

inline constexpr uint32_t kImageTransferSize = 256 * kKiB;
inline constexpr uint32_t kLargestPacket = 999'999;

enum class ImageTrackFlags : uint32_t {
  None = 0,
  RealTime = 0x01,
  RunOut = 0x02,  // run-out blocks follow it
  PreGapStored = 0x10,
  SerialCopyManagement = 0x20,
};
KO_FLAGS(ImageTrackFlags);

// What the recorder knows of a track beyond its DevTrackEntry. Sizes count sectors.
struct ImageTrackInfo {
  static constexpr uint32_t kComplete = 0xFFFFFFFF;
  static constexpr uint32_t kNoPackets = 0;

  ImageTrackFlags flags = ImageTrackFlags::None;
  uint32_t gapBefore = 0;
  uint32_t preGap = 0;
  uint32_t packetSize = kNoPackets;  // or kVariablePackets
  uint32_t size = 0;
  uint32_t firstWritten = 0;  // what lies before it cannot be read
  uint32_t recorded = 0;      // from the start, links included; or kComplete
  std::string isrc;
  std::vector<uint32_t> indexPoints;
  uint64_t fileOffset = 0;  // of the stored pre-gap, if there is one

  bool IsComplete() const { return recorded == kComplete; }
  bool HasFixedPackets() const { return !IsOneOf(packetSize, kNoPackets, kVariablePackets); }
  uint32_t readable() const { return std::min(size, recorded); }
  uint32_t storedPreGap() const { return Has(flags, ImageTrackFlags::PreGapStored) ? preGap : 0; }
  uint64_t storedSectors() const { return uint64_t{storedPreGap()} + size; }
};

struct StoredCdText {
  static constexpr size_t kMaxSize = 64 * kKiB;

  ByteVector packs;
  bool sixBitSymbols = false;

  static constexpr uint32_t PackSize(bool sixBitSymbols) { return sixBitSymbols ? 24 : 18; }
};

enum class ImageVersion : uint32_t { Plain = 1, WithCdExtension = 2 };

// What an image keeps for as long as it exists, whatever is erased or formatted.
struct ImageIdentity {
  ImageVersion version = ImageVersion::Plain;
  FileTime time = 0;       // of the table of contents; every write of it has a later one
  Md5Digest deviceId{};    // tells this disc from others
  bool untouched = false;  // made, but never in write mode: the file holds no sectors, and reads give zeros
};

class EmulatedMedium : public DevMedium {
 public:
  // Nothing of the former contents stays but the identity. A medium that is written in place gets its one track.
  void SetUp(MediumType type, uint16_t blockSize, uint32_t capacity);
  // Appends a track that has been laid out to the open session.
  void AddTrack(const DevSessionTrack& entry, TrackState state, bool runOut);
  // Forgets the last track, as if it had never been begun.
  void DropLastTrack();

  // Derives all else from the tracks: their lengths and places in the file, the capacity and the next writable address.
  void RecomputeLayout();

  bool HasCdExtension() const { return IsCd(info.type) && identity.version == ImageVersion::WithCdExtension; }
  uint64_t DataStart() const;
  uint64_t FileSize() const;
  // Where the data of a file of `size` bytes end, or kNoAddress when it holds those of every track.
  uint32_t ReadableEnd(uint64_t size) const;
  // The last that holds sectors which can be read back; 0 for none.
  uint8_t LastRecordedTrack() const;

  ImageIdentity identity;
  uint32_t recorderCapacity = 0;  // of the medium as it was made or formatted
  std::string catalogNumber;
  std::array<ImageTrackInfo, kMaxTracks + 1> records;  // by track number
  StoredCdText cdText;
  // Fields of the table of contents that mean nothing to this recorder and are written back as they were read.
  uint8_t foreignFlag = 0;
  std::array<uint8_t, 17> foreignBytes{};

 private:
  void AddWholeMediumTrack(uint32_t size);
  void PlaceTracks();
  uint32_t UsableEnd() const;
  uint32_t NextWritable() const;
};

}  // namespace ko
