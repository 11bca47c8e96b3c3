// The outcomes of device operations and of track copying, and their translation into result codes.
#pragma once

#include <cstdint>

#include "base/flags.h"
#include "base/result.h"

namespace ko {

// By its second byte, one of three things: a numbered error of the device layer (0x0F), a result code carried through
// (0xFF), or a drive's sense (byte 0 the additional sense code, byte 1 the key, byte 2 the qualifier).
enum class [[nodiscard]] DevStatus : uint32_t{
    Ok = 0,

    AccessDenied = 0x0F01,
    NotFound = 0x0F02,
    Cancelled = 0x0F04,
    IoError = 0x0F05,
    NotPossible = 0x0F06,  // 3846
    BadHandle = 0x0F09,
    TryAgain = 0x0F0B,
    NoMemory = 0x0F0C,  // 3852
    NotAllowed = 0x0F0D,
    BadAddress = 0x0F0E,
    Busy = 0x0F10,          // 3856
    NoDevice = 0x0F13,      // 3859
    BadParameter = 0x0F16,  // 3862; also: not for this medium or in this state
    TooManyOpen = 0x0F18,
    NoSpace = 0x0F1C,      // 3868; also: no track that can be written
    NotWritable = 0x0F1E,  // 3870
    TransportFailed = 0x0F27,
    Reported = 0x0FFF,  // an internal failure whose message has been sent

    AddressOutOfRange = 0x0521,  // 1313
    EndOfUserArea = 0x0563,      // 1379
    IllegalMode = 0x0564,        // 1380
};

enum class SenseKey : uint8_t {
  NoSense = 0,
  RecoveredError = 1,
  NotReady = 2,
  MediumError = 3,
  HardwareError = 4,
  IllegalRequest = 5,
  UnitAttention = 6,
  DataProtect = 7,
  BlankCheck = 8,
  AbortedCommand = 11,
  Miscompare = 14,
  LayerError = 0x0F,     // not a sense: the code is the error's number
  CarriedResult = 0xFF,  // not a sense
};

constexpr DevStatus SenseStatus(SenseKey key, uint8_t code, uint8_t qualifier = 0) {
  return static_cast<DevStatus>(uint32_t{qualifier} << 16 | uint32_t{Raw(key)} << 8 | code);
}

constexpr uint8_t SenseCodeOf(DevStatus status) { return static_cast<uint8_t>(Raw(status)); }
constexpr SenseKey SenseKeyOf(DevStatus status) { return static_cast<SenseKey>(Raw(status) >> 8 & 0xFF); }
constexpr uint8_t SenseQualifierOf(DevStatus status) { return static_cast<uint8_t>(Raw(status) >> 16); }

// The status that FsMapError turns into this result: 0x5BFF02 for 603.
constexpr DevStatus CarryResult(ResultCode result) {
  if (!Failed(result)) return DevStatus::Ok;
  return SenseStatus(SenseKey::CarriedResult, static_cast<uint8_t>(Raw(result) >> 8),
                     static_cast<uint8_t>(Raw(result)));
}

constexpr bool CarriesResult(DevStatus status) { return SenseKeyOf(status) == SenseKey::CarriedResult; }

// Sends a message for BadParameter and for a numbered error that it does not know.
ResultCode FsMapError(DevStatus status);

enum class [[nodiscard]] CopyResult : int32_t{
    Ok = 0,           Busy = 1,         BadPointer = 2,     BadParameter = 3, BadRequest = 4,
    NoMemory = 5,     Cancelled = 6,    Internal = 7,       NotReady = 8,     Blank = 9,
    MediumError = 10, BadFileName = 11, AccessDenied = 12,  FileWrite = 13,   FileRead = 14,
    FileIo = 15,      DiskFull = 16,    SystemFailure = 17, Hardware = 18,    CopyFailed = 19,
    NoCdText = 20,
};

// Sends a message for BadParameter, BadRequest and a number that it does not know.
ResultCode MapCopyError(CopyResult result);

}  // namespace ko
