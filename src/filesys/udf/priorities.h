// The order of the UDF structures in their zone. Those of ISO 9660 and the contents of files lie in between.
#pragma once

#include "engine/zone_data.h"

namespace ko::udf_priority {

inline constexpr DataPriority kRecognition = 20;  // and the three that follow
inline constexpr DataPriority kMainSequence = 40;
inline constexpr DataPriority kReserveSequence = 41;
inline constexpr DataPriority kIntegrity = 42;
inline constexpr DataPriority kFirstAnchor = 50;
inline constexpr DataPriority kPartitionStart = 130;
inline constexpr DataPriority kMetadata = 131;
inline constexpr DataPriority kMetadataBitmapEntry = 132;
inline constexpr DataPriority kMetadataBitmap = 133;
inline constexpr DataPriority kFileSet = 140;
inline constexpr DataPriority kRoot = 141;
inline constexpr DataPriority kTree = 142;  // File Entries and directories
inline constexpr DataPriority kMetadataMirror = kDefaultPriority;
inline constexpr DataPriority kPartitionEnd = PriorityFromEnd(5);
inline constexpr DataPriority kLastButOneAnchor = PriorityFromEnd(4);
inline constexpr DataPriority kReserveSequenceAtEnd = PriorityFromEnd(3);
inline constexpr DataPriority kEndPadding = PriorityFromEnd(2);
inline constexpr DataPriority kLastAnchor = PriorityFromEnd(1);

}  // namespace ko::udf_priority
