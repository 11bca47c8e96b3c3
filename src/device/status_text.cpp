/*
 * Turns a device status into words for the user, and tells apart the failures that are mere
 * answers about the medium. DrvGetErrorText splits a status into sense key, code and qualifier and
 * looks from the broadest table to the narrowest: the key's text stands in when the code is not
 * listed, and a text for code and qualifier together replaces both. Statuses of the driver layer
 * have a table of their own, and those that carry a result code are told by its number.
 * ReportDeviceStatus prints the text, while the two predicates compare sense fields and print
 * nothing.
 */
#include "device/status_text.h"

#include <string_view>

#include "platform/text.h"

namespace ko {
namespace {

constexpr uint8_t kMiscompareDuringVerify = 0x1D;

struct CodeText {
  uint8_t code;
  std::string_view text;
};

// Consulted for the key LayerError alone, where the code comes from the driver layer and not from
// a drive. It must not be mixed with kSenseCodes, which reads the same byte as an additional sense
// code.
constexpr CodeText kLayerErrors[] = {
    {SenseCodeOf(DevStatus::AccessDenied), "Access to the device is denied"},
    {SenseCodeOf(DevStatus::NotFound), "The device was not found"},
    {SenseCodeOf(DevStatus::Cancelled), "The operation was cancelled"},
    {SenseCodeOf(DevStatus::IoError), "The transfer was not completed"},
    {SenseCodeOf(DevStatus::NotPossible), "The device does not support this request"},
    {SenseCodeOf(DevStatus::BadHandle), "The device is not open"},
    {SenseCodeOf(DevStatus::TryAgain), "The device is in use"},
    {SenseCodeOf(DevStatus::NoMemory), "There is not enough memory"},
    {SenseCodeOf(DevStatus::NotAllowed), "The request is not allowed"},
    {SenseCodeOf(DevStatus::Busy), "The device is busy writing"},
    {SenseCodeOf(DevStatus::NoDevice), "There is no such device"},
    {SenseCodeOf(DevStatus::BadParameter), "The request does not suit the disc or its state"},
    {SenseCodeOf(DevStatus::NoSpace), "There is not enough room on the disc"},
    {SenseCodeOf(DevStatus::NotWritable), "The disc cannot be written"},
    {SenseCodeOf(DevStatus::TransportFailed), "The command did not reach the device"},
};

// The additional sense codes of SPC and MMC.
constexpr CodeText kSenseCodes[] = {
    {0x02, "A seek failed"},
    {0x04, "The drive is not ready"},
    {0x06, "The disc has no reference position"},
    {0x09, "The drive lost the track"},
    {0x0C, "A sector could not be written"},
    {0x11, "A sector could not be read"},
    {0x1D, "The disc differs from the data"},
    {0x20, "The drive does not know the command"},
    {0x21, "The sector address is out of range"},
    {0x24, "The drive refused a field of the command"},
    {0x26, "The drive refused a parameter"},
    {0x27, "The disc is write-protected"},
    {0x28, "The disc has been changed"},
    {0x29, "The drive has been reset"},
    {0x2C, "The command came out of sequence"},
    {0x30, "The disc is not compatible with the drive or the request"},
    {0x31, "The format of the disc is damaged"},
    {0x3A, "There is no disc in the drive"},
    {0x51, "The disc could not be erased"},
    {0x57, "The table of contents could not be read"},
    {0x63, "The recorded part of the track ends here"},
    {0x64, "The track is of another mode"},
    {0x6F, "The disc is copy-protected"},
    {0x72, "The session could not be closed, or holds an unfinished track"},
    {0x73, "The laser could not be calibrated for this disc"},
};

struct QualifiedText {
  uint8_t code;
  uint8_t qualifier;
  std::string_view text;
};

// Where MMC gives a code's qualifiers meanings of their own, a user needs to know which one the drive meant.
constexpr QualifiedText kQualifiedSenseCodes[] = {
    {0x21, 0x02, "The sector cannot be written at this address"},
    {0x72, 0x01, "The lead-in of the session could not be written"},
    {0x72, 0x02, "The lead-out of the session could not be written"},
    {0x72, 0x03, "The session cannot be closed while a track in it is not complete"},
    {0x72, 0x04, "A reserved track of the session is empty or only partly written"},
    {0x72, 0x05, "No more tracks can be reserved on the disc"},
    {0x73, 0x01, "The calibration area of the disc is almost full"},
    {0x73, 0x02, "The calibration area of the disc is full"},
    {0x73, 0x05, "The program memory area of the disc is full"},
};

// The fallback for a code that kSenseCodes does not list. A key missing here as well ends in the
// general text that DrvGetErrorText passes in.
constexpr CodeText kSenseKeys[] = {
    {Raw(SenseKey::NotReady), "The drive is not ready"},
    {Raw(SenseKey::MediumError), "The disc is faulty"},
    {Raw(SenseKey::HardwareError), "The drive is faulty"},
    {Raw(SenseKey::IllegalRequest), "The drive refused the request"},
    {Raw(SenseKey::UnitAttention), "The state of the drive has changed"},
    {Raw(SenseKey::DataProtect), "The disc is protected"},
    {Raw(SenseKey::BlankCheck), "The sector is blank"},
    {Raw(SenseKey::AbortedCommand), "The drive aborted the command"},
};

// The first entry with the code wins, so a code should stand once in a table. The result is a
// view: `otherwise` has to outlive its use, as the literals here do.
std::string_view Find(std::span<const CodeText> table, uint8_t code, std::string_view otherwise) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return otherwise;
}

}  // namespace

bool IsBlankOrMiscompare(DevStatus status) {
  const SenseKey key = SenseKeyOf(status);
  // A miscompare counts with the verify code alone; under any other code it remains a real
  // failure.
  return key == SenseKey::BlankCheck || (key == SenseKey::Miscompare && SenseCodeOf(status) == kMiscompareDuringVerify);
}

bool IsExpectedOfRead(DevStatus status) {
  // The status is rebuilt from key and code so that the drive's qualifier does not take part in
  // the comparison. Comparing `status` itself would miss an end of track that comes with another
  // qualifier.
  return IsBlankOrMiscompare(status) ||
         SenseStatus(SenseKeyOf(status), SenseCodeOf(status)) == DevStatus::EndOfUserArea;
}

std::string DrvGetErrorText(DevStatus status) {
  if (!Failed(status)) return {};
  // Has to come before the sense fields are read, since such a status holds a result code in place
  // of a drive's answer.
  if (CarriesResult(status)) return Format("The operation failed with result %u", Raw(FsMapError(status)));

  const SenseKey key = SenseKeyOf(status);
  const uint8_t code = SenseCodeOf(status);
  if (key == SenseKey::LayerError) return std::string(Find(kLayerErrors, code, "The driver failed"));

  const uint8_t qualifier = SenseQualifierOf(status);
  // The inner Find runs first and supplies the default of the outer one. For kEmptyTrackInSession
  // the key gives "The drive refused the request", code 0x72 replaces it with the general text
  // about closing a session, and qualifier 4 then selects the text about a reserved track.
  std::string_view text = Find(kSenseCodes, code, Find(kSenseKeys, Raw(key), "The drive reported an error"));
  for (const QualifiedText& entry : kQualifiedSenseCodes) {
    // Without a match the text for the code stays, so a qualifier that is not listed costs detail
    // but never the message. Its number still appears in the suffix.
    if (entry.code == code && entry.qualifier == qualifier) text = entry.text;
  }
  return std::string(text) + Format(" (sense %X/%02X/%02X)", Raw(key), code, qualifier);
}

DevStatus ReportDeviceStatus(MsgId title, DevStatus status) {
  // Success passes through in silence, so a caller can wrap any device call in this function and
  // go on testing what it returns.
  if (Failed(status) && !CarriesResult(status)) {
    MsgPrint(MsgSeverity::Error, MsgId::DeviceError, {title, DrvGetErrorText(status)});
  }
  return status;
}

}  // namespace ko
