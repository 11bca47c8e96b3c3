// Entity identifiers (ECMA-167 1/7.4, UDF 2.1.5), and the revision of UDF that goes into their suffixes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ko {

enum class UdfRevision : uint16_t {
  V102 = 0x0102,
  V150 = 0x0150,
  V200 = 0x0200,
  V201 = 0x0201,
  V250 = 0x0250,
  V260 = 0x0260,
};

bool IsKnownRevision(UdfRevision revision);

struct UdfRevisionInfo {
  // The version of the descriptors: kNsr02 or kNsr03.
  uint16_t nsrVersion() const;
  std::string_view GetNsrIdentifier() const;

  UdfRevision revision = UdfRevision::V102;
  bool withOsClass = true;  // DVD players expect none
};

enum class UdfEntityIdKind : uint8_t {
  Implementation,
  Domain,
  LogicalVolumeInfo,
  PartitionContents,
  VirtualPartition,
  SparablePartition,
  MetadataPartition,
  FreeAttributeSpace,
  DvdCgmsInfo,
};

struct UdfEntityId {
  static constexpr uint8_t kProtected = 0x02;

  // A domain identifier is always write-protected, hard and soft.
  static UdfEntityId Build(const UdfRevisionInfo& info, UdfEntityIdKind kind);

  // Compares the identifier alone.
  bool Is(UdfEntityIdKind kind) const;
  bool IsOwnImplementation() const { return Is(UdfEntityIdKind::Implementation); }

  uint8_t flags;
  std::array<char, 23> identifier;
  std::array<uint8_t, 8> suffix;
};
static_assert(sizeof(UdfEntityId) == 32);

}  // namespace ko
