// The result of every operation that can fail, and the macro that passes a failure on.
#pragma once

#include <kodeon/core.h>

#include <cstdint>

namespace ko {

// The public result codes; <kodeon/core.h> says what each means.
enum class [[nodiscard]] ResultCode : uint32_t{
    Ok = KO_OK,
    Busy = KO_ERR_BUSY,
    BadHandle = KO_ERR_BAD_HANDLE,
    BadPointer = KO_ERR_BAD_POINTER,
    BadParameter = KO_ERR_BAD_PARAMETER,
    BadRequest = KO_ERR_BAD_REQUEST,
    NoMemory = KO_ERR_NO_MEMORY,
    Cancelled = KO_ERR_CANCELLED,
    Internal = KO_ERR_INTERNAL,
    NoMediumFamily = KO_ERR_NO_MEDIUM_FAMILY,

    Device = KO_ERR_DEVICE,
    NotReady = KO_ERR_NOT_READY,
    NoMedium = KO_ERR_NO_MEDIUM,
    CannotRecord = KO_ERR_CANNOT_RECORD,
    Hardware = KO_ERR_HARDWARE,
    DeviceIo = KO_ERR_DEVICE_IO,
    NoDevice = KO_ERR_NO_DEVICE,
    DeviceAccess = KO_ERR_DEVICE_ACCESS,

    AlreadyMounted = KO_ERR_ALREADY_MOUNTED,
    NotMounted = KO_ERR_NOT_MOUNTED,
    MediumState = KO_ERR_MEDIUM_STATE,
    NoSpace = KO_ERR_NO_SPACE,
    UnsupportedMedium = KO_ERR_UNSUPPORTED_MEDIUM,
    Medium = KO_ERR_MEDIUM,
    Write = KO_ERR_WRITE,
    Copy = KO_ERR_COPY,
    RecordingRefused = KO_ERR_RECORDING_REFUSED,
    WrongMedium = KO_ERR_WRONG_MEDIUM,
    Blank = KO_ERR_BLANK,
    NoTrack = KO_ERR_NO_TRACK,
    NoCdText = KO_ERR_NO_CD_TEXT,

    FileNotFound = KO_ERR_FILE_NOT_FOUND,
    AccessDenied = KO_ERR_ACCESS_DENIED,
    TooManyFiles = KO_ERR_TOO_MANY_FILES,
    BadFile = KO_ERR_BAD_FILE,
    FileRead = KO_ERR_FILE_READ,
    FileWrite = KO_ERR_FILE_WRITE,
    FileIo = KO_ERR_FILE_IO,
    DiskFull = KO_ERR_DISK_FULL,
    NameTooLong = KO_ERR_NAME_TOO_LONG,

    ObjectExists = KO_ERR_OBJECT_EXISTS,
    ObjectNotFound = KO_ERR_OBJECT_NOT_FOUND,
    BadIdentifier = KO_ERR_BAD_IDENTIFIER,
    PathTooLong = KO_ERR_PATH_TOO_LONG,
    TooDeep = KO_ERR_TOO_DEEP,
    NotADirectory = KO_ERR_NOT_A_DIRECTORY,
    BadStructure = KO_ERR_BAD_STRUCTURE,
    Verify = KO_ERR_VERIFY,
    BadCdText = KO_ERR_BAD_CD_TEXT,

    ImageExists = KO_ERR_IMAGE_EXISTS,
    ImageNotFound = KO_ERR_IMAGE_NOT_FOUND,
    ImageBadPath = KO_ERR_IMAGE_BAD_PATH,
    ImageInUse = KO_ERR_IMAGE_IN_USE,
    ImageDamaged = KO_ERR_IMAGE_DAMAGED,
    ImageFormat = KO_ERR_IMAGE_FORMAT,
    ImageTooManyFiles = KO_ERR_IMAGE_TOO_MANY_FILES,
    ImageDiskFull = KO_ERR_IMAGE_DISK_FULL,
    ImageIo = KO_ERR_IMAGE_IO,
    ImageBadHandle = KO_ERR_IMAGE_BAD_HANDLE,
    Image = KO_ERR_IMAGE,
};

// Works for every status enumeration whose zero means success: ResultCode, FileError, DevStatus, CsResult.
template <class Status>
constexpr bool Failed(Status status) {
  return status != Status{};
}

// The earlier of two failures, for clean-up that must run whatever came before it.
template <class Status>
constexpr Status FirstFailure(Status first, Status second) {
  return Failed(first) ? first : second;
}

// Marks a status that is dropped on purpose.
template <class Status>
constexpr void Ignore(Status /*status*/) {}

}  // namespace ko

// Returns from the enclosing function when the expression's status is a failure.
#define KO_TRY(...)                                                                            \
  do {                                                                                         \
    if (const auto koTryStatus = (__VA_ARGS__); ::ko::Failed(koTryStatus)) return koTryStatus; \
  } while (false)
