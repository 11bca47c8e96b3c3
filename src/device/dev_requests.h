// The small records and choices of a device's operations: reading, erasing and disc structures.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/medium_type.h"

namespace ko {

enum class SectorReadMode : uint8_t {
  AsRecorded,  // SectorModeSize bytes of the track's mode
  UserData,    // the medium's block size, without subheader or error correction; refuses audio
};

struct SectorReadRequest {
  uint32_t sector = 0;
  uint32_t count = 0;
  std::span<uint8_t> buffer;
  SectorReadMode mode = SectorReadMode::UserData;
};

// Whether a read that merely meets unrecorded sectors goes without a message.
enum class Quiet : bool { No, Yes };

// The blanking types of the MMC command BLANK.
enum class EraseKind : uint8_t {
  Full = 0,
  Quick = 1,
  Track = 2,
  UnreserveTrack = 3,
  TrackTail = 4,
  ReopenSession = 5,
  Session = 6,
};

struct DevIoParms {
  static constexpr uint32_t kCacheSizeGiven = 0x2;

  uint32_t cacheSize = 0;
  uint32_t flags = 0;
};

struct DevDefectsInfo {
  uint32_t primary = 0xFFFFFFFF;    // found while the medium was formatted
  uint32_t secondary = 0xFFFFFFFF;  // found since
};

// What GetDmdi and SetDmdi exchange. From 256 to 511: READ DISC STRUCTURE, without its header.
enum class DiscItem : uint32_t {
  CatalogNumber = 0,  // 13 characters and a zero
  Isrc = 1,           // of the track in the first parameter: 12 characters and a zero
  CdText = 2,
  Atip = 102,
  FormatCapacities = 104,  // see format_capacities.h
  PhysicalFormat = 256,
  Copyright = 257,
  RecordingManagement = 269,  // from the address in the first parameter
  PreRecorded = 270,
  Adip = 273,
  Layers = 288,  // DevLayerInfo
  BookType = 512,
  BdDiscInformation = 768,
  ErrorRate = 10001,
};

struct DevLayerInfo {
  uint32_t layers = 0;
  uint32_t oppositeTrackPath = 0;
  uint32_t lowestLayerEnd = 0;  // below layerEnd while the boundary can still be chosen
  uint32_t layerEnd = 0;        // the sectors of the first layer
};
static_assert(sizeof(DevLayerInfo) == 16);

// What GetDmdi answers for DiscItem::BookType: the type that the drive gives each kind of DVD+R/RW, or Invalid.
struct DevBookTypes {
  static constexpr uint32_t kPlusRwDefault = 0x1;
  static constexpr uint32_t kPlusRDefault = 0x100;
  static constexpr uint32_t kPlusRDlDefault = 0x1000;

  MediumType plusRw = MediumType::Invalid;
  uint8_t reserved = 0;
  MediumType plusR = MediumType::Invalid;
  MediumType plusRDl = MediumType::Invalid;
  uint32_t reserved2 = 0;
  uint32_t defaults = 0;  // the kinds for which that is the drive's own choice
};
static_assert(sizeof(DevBookTypes) == 12);

// The first parameter of SetDmdi for DiscItem::BookType.
enum class BookTypeSetting : uint32_t { DriveDefault = 0, DvdRom = 1, OfMedium = 2 };

// The format of a DVD-RW's recording management data.
enum class DvdRwMode : uint8_t { Erased = 4, QuickErased = 5 };

}  // namespace ko
