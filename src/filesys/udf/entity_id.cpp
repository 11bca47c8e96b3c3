#include "filesys/udf/entity_id.h"

#include <algorithm>

#include "base/numbers.h"
#include "filesys/udf/primitives.h"
#include "runtime/library.h"

namespace ko {
namespace {

using Identifier = decltype(UdfEntityId::identifier);
using Suffix = decltype(UdfEntityId::suffix);

// UDF 6.3
constexpr uint8_t kOsClassUndefined = 0;
constexpr uint8_t kOsClassDos = 1;
constexpr uint8_t kOsClassWindowsNt = 6;

// UDF 2.1.5.3
constexpr uint8_t kHardAndSoftWriteProtect = 3;

constexpr Identifier Padded(std::string_view text) {
  Identifier identifier{};
  std::copy(text.begin(), text.end(), identifier.begin());
  return identifier;
}

Identifier IdentifierOf(UdfEntityIdKind kind, uint16_t nsrVersion) {
  using enum UdfEntityIdKind;
  switch (kind) {
    case Implementation: return Padded("*Orvel UDF");
    case Domain: return Padded("*OSTA UDF Compliant");
    case LogicalVolumeInfo: return Padded("*UDF LV Info");
    case PartitionContents: return Padded(nsrVersion == kNsr03 ? "+NSR03" : "+NSR02");
    case VirtualPartition: return Padded("*UDF Virtual Partition");
    case SparablePartition: return Padded("*UDF Sparable Partition");
    case MetadataPartition: return Padded("*UDF Metadata Partition");
    case FreeAttributeSpace: return Padded("*UDF FreeEASpace");
    case DvdCgmsInfo: return Padded("*UDF DVD CGMS Info");
  }
  return {};
}

// The same on every system, so that a volume does not depend on where it was made.
uint8_t OsClassOf(const UdfRevisionInfo& info) {
  if (!info.withOsClass) return kOsClassUndefined;
  return info.revision == UdfRevision::V102 ? kOsClassDos : kOsClassWindowsNt;
}

// UDF 2.1.5.3
Suffix SuffixOf(UdfEntityIdKind kind, const UdfRevisionInfo& info) {
  const Le16 revision = Raw(info.revision);
  switch (kind) {
    case UdfEntityIdKind::PartitionContents: return {};
    case UdfEntityIdKind::Implementation:
      return {OsClassOf(info), 0, 'K', 'O', kMajorVersion, kMinorVersion, kBuildNumber};
    case UdfEntityIdKind::Domain: return {revision.bytes[0], revision.bytes[1], kHardAndSoftWriteProtect};
    default: return {revision.bytes[0], revision.bytes[1], OsClassOf(info)};
  }
}

}  // namespace

bool IsKnownRevision(UdfRevision revision) {
  using enum UdfRevision;
  return IsOneOf(revision, V102, V150, V200, V201, V250, V260);
}

uint16_t UdfRevisionInfo::nsrVersion() const { return revision < UdfRevision::V200 ? kNsr02 : kNsr03; }

std::string_view UdfRevisionInfo::GetNsrIdentifier() const { return nsrVersion() == kNsr03 ? "NSR03" : "NSR02"; }

UdfEntityId UdfEntityId::Build(const UdfRevisionInfo& info, UdfEntityIdKind kind) {
  return {.flags = 0, .identifier = IdentifierOf(kind, info.nsrVersion()), .suffix = SuffixOf(kind, info)};
}

bool UdfEntityId::Is(UdfEntityIdKind kind) const {
  return IsOneOf(identifier, IdentifierOf(kind, kNsr02), IdentifierOf(kind, kNsr03));
}

}  // namespace ko
