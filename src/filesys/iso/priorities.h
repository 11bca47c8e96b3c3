// The order of the ISO 9660 structures in their zone. Those of UDF and the contents of files lie in between.
#pragma once

#include "engine/zone_data.h"

namespace ko::iso_priority {

inline constexpr DataPriority kBootRecord = 11;
inline constexpr DataPriority kTerminator = 14;
inline constexpr DataPriority kBootCatalog = 30;
inline constexpr DataPriority kBootImage = 31;
inline constexpr DataPriority kUdfAnchor = 50;
inline constexpr DataPriority kBootImageBehindAnchor = 51;

struct OfFileSet {
  DataPriority descriptor;
  DataPriority littleEndianPathTable;
  DataPriority bigEndianPathTable;
  DataPriority root;
  DataPriority directories;
};

inline constexpr OfFileSet kPrimary{10, 100, 101, 102, 103};
inline constexpr OfFileSet kJoliet{12, 110, 111, 112, 113};

}  // namespace ko::iso_priority
