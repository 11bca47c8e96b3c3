/*
 * Checks a volume's set numbers and catalogue number and turns each breach into a reported message
 * with BadParameter, through one helper that the two identifier reports also use.
 */
#include "volume/volume_params.h"

#include "device/dev_session.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxSetSize = UINT16_MAX;

ResultCode ReportIllegal(std::string_view what) {
  return ReportFailure("Illegal parameter: " + std::string(what), ResultCode::BadParameter);
}

}  // namespace

ResultCode CheckVolumeSet(uint32_t setSize, uint32_t sequenceNumber) {
  ResultCode result = ResultCode::Ok;
  if (setSize > kMaxSetSize) result = ReportIllegal("volume set size out of range");
  // The cap holds the limit at 65535 when the set size is itself too large, so a size of 70000
  // with number 66000 gives both messages. A set size of 0 admits only sequence number 0.
  if (sequenceNumber > std::min(setSize, kMaxSetSize))
    result = ReportIllegal("volume set sequence number out of range");
  return result;
}

ResultCode CheckCatalogNumber(std::string_view number) {
  if (number.size() > kCatalogNumberLength || number.find_first_not_of("0123456789") != number.npos) {
    return ReportIllegal("catalogue number too long");
  }
  if (!number.empty() && number.size() < kCatalogNumberLength)
    return ReportIllegal("illegal catalogue number specified");
  return ResultCode::Ok;
}

ResultCode ReportVolumeSetIdTooLong() { return ReportIllegal("volume set identifier too long"); }
ResultCode ReportVolumeIdTooLong() { return ReportIllegal("volume identifier too long"); }

}  // namespace ko
