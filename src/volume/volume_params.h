// The rules for a volume's set numbers, identifiers and catalogue number. A breach is reported and gives BadParameter.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace ko {

ResultCode CheckVolumeSet(uint32_t setSize, uint32_t sequenceNumber);
// Empty, or 13 digits.
ResultCode CheckCatalogNumber(std::string_view number);

ResultCode ReportVolumeSetIdTooLong();
ResultCode ReportVolumeIdTooLong();

}  // namespace ko
