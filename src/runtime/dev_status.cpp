#include "runtime/dev_status.h"

#include "runtime/report.h"

namespace ko {
namespace {

// Additional sense codes (SPC-4 annex D) that decide the result whatever the sense key.
struct SenseCodes {
  uint8_t first;
  uint8_t last;
  ResultCode result;
};

constexpr SenseCodes kSenseCodes[] = {
    {0x06, 0x06, ResultCode::MediumState},        // no reference position found
    {0x08, 0x08, ResultCode::Hardware},           // communication failure
    {0x0C, 0x0C, ResultCode::Write},              // write error
    {0x1B, 0x1B, ResultCode::Hardware},           // synchronous data transfer error
    {0x21, 0x21, ResultCode::Medium},             // address out of range
    {0x27, 0x27, ResultCode::MediumState},        // write protected
    {0x2E, 0x2E, ResultCode::Medium},             // insufficient time for operation
    {0x30, 0x31, ResultCode::UnsupportedMedium},  // incompatible medium; format corrupted
    {0x32, 0x32, ResultCode::MediumState},        // no defect spare location
    {0x3A, 0x3A, ResultCode::NoMedium},           // medium not present
    {0x3E, 0x3E, ResultCode::Hardware},           // logical unit failure
    {0x40, 0x4C, ResultCode::Hardware},           // diagnostic and bus failures
    {0x50, 0x51, ResultCode::Write},              // write append error; erase failure
    {0x53, 0x53, ResultCode::Hardware},           // load or eject failed
    {0x57, 0x57, ResultCode::UnsupportedMedium},  // unable to recover the table of contents
    {0x5A, 0x5A, ResultCode::NoMedium},           // operator request
    {0x5D, 0x5D, ResultCode::MediumState},        // failure prediction threshold exceeded
    {0x63, 0x63, ResultCode::Medium},             // end of user area
    {0x65, 0x65, ResultCode::Hardware},           // voltage fault
    {0x72, 0x72, ResultCode::Write},              // session fixation error
    {0x73, 0x73, ResultCode::MediumState},        // power calibration or memory area error
};

ResultCode MapSense(SenseKey key, uint8_t code) {
  for (const SenseCodes& codes : kSenseCodes) {
    if (code >= codes.first && code <= codes.last) return codes.result;
  }
  switch (key) {
    case SenseKey::NotReady:
    case SenseKey::AbortedCommand: return ResultCode::NotReady;
    case SenseKey::MediumError:
    case SenseKey::HardwareError: return ResultCode::Medium;
    case SenseKey::DataProtect: return ResultCode::MediumState;
    case SenseKey::BlankCheck: return ResultCode::Blank;
    default: return ResultCode::Device;
  }
}

ResultCode MapLayerError(uint8_t number) {
  if (number == 0) return ResultCode::Ok;
  switch (SenseStatus(SenseKey::LayerError, number)) {
    using enum DevStatus;
    case AccessDenied: return ResultCode::DeviceAccess;
    case NotFound: return ResultCode::FileNotFound;
    case Cancelled: return ResultCode::Cancelled;
    case IoError: return ResultCode::Device;
    case NotPossible:
    case NotAllowed: return ResultCode::BadRequest;
    case BadHandle: return ResultCode::BadHandle;
    case TryAgain:
    case Busy:
    case TooManyOpen: return ResultCode::Busy;
    case NoMemory: return ResultCode::NoMemory;
    case BadAddress: return ResultCode::BadPointer;
    case NoDevice: return ResultCode::NoDevice;
    case BadParameter: ReportBadRequest("Bad driver parameter"); return ResultCode::BadParameter;
    case NoSpace: return ResultCode::NoSpace;
    case NotWritable: return ResultCode::MediumState;
    case TransportFailed: return ResultCode::DeviceIo;
    case Reported: return ResultCode::Internal;
    default: return ReportInternalError("Unknown error number detected in FsMapError()");
  }
}

}  // namespace

ResultCode FsMapError(DevStatus status) {
  if (!Failed(status)) return ResultCode::Ok;
  const uint8_t code = SenseCodeOf(status);
  switch (const SenseKey key = SenseKeyOf(status)) {
    case SenseKey::LayerError: return MapLayerError(code);
    case SenseKey::CarriedResult: return static_cast<ResultCode>(code << 8 | SenseQualifierOf(status));
    default: return MapSense(key, code);
  }
}

ResultCode MapCopyError(CopyResult result) {
  switch (result) {
    using enum CopyResult;
    case Ok: return ResultCode::Ok;
    case Busy: return ResultCode::Busy;
    case BadPointer: return ResultCode::BadPointer;
    case BadParameter: ReportBadRequest("Bad driver parameter (CPY)"); return ResultCode::BadParameter;
    case BadRequest: return ReportBadRequest("Bad driver request (CPY)");
    case NoMemory: return ResultCode::NoMemory;
    case Cancelled: return ResultCode::Cancelled;
    case Internal:
    case SystemFailure: return ResultCode::Internal;
    case NotReady: return ResultCode::NotReady;
    case Blank: return ResultCode::Blank;
    case MediumError: return ResultCode::Medium;
    case BadFileName: return ResultCode::NameTooLong;
    case AccessDenied: return ResultCode::AccessDenied;
    case FileWrite: return ResultCode::FileWrite;
    case FileRead: return ResultCode::FileRead;
    case FileIo: return ResultCode::FileIo;
    case DiskFull: return ResultCode::DiskFull;
    case Hardware: return ResultCode::Hardware;
    case CopyFailed: return ResultCode::Copy;
    case NoCdText: return ResultCode::NoCdText;
  }
  ReportBadRequest("Internal driver error (CPY)");
  return ResultCode::Internal;
}

}  // namespace ko
