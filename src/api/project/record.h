// The framing of a project file. It is a header record, then for each call a call record and, unless the call has no
// data, a data record. Every record is a tag and the bytes that the tag counts. Numbers are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/endian.h"
#include "base/numbers.h"

namespace ko {

// The comments give the arguments in the call record.
enum class RecordType : uint32_t {
  Header = 0x100000,
  Data = 0x400000,

  Create = 0x200000,        // format
  SetAttribute = 0x200001,  // title, attribute type
  SetRecOptions = 0x200002,
  AddBootImage = 0x200003,
  AddTrack = 0x200004,        // track
  AddFile = 0x200007,         // kNoSession
  AddDir = 0x200008,          // kNoSession
  AddDirContents = 0x200009,  // kNoSession
  AddSession = 0x20000A,      // session
  CreateDir = 0x20000B,       // kNoSession
  Delete = 0x20000C,
  Rename = 0x20000D,
  AddCompoundFile = 0x20000E,      // kNoSession
  AppendCompoundFile = 0x20000F,   // kNoSession
  TitleAddFile = 0x200010,         // title
  MenuAddFile = 0x200012,          // title
  TitleDefineEntries = 0x200013,   // title
  TitleAddFileSet = 0x200014,      // title, number of files
  TitleReplaceFileSet = 0x200015,  // title, number of files
  TitleDeleteFileSet = 0x200016,   // title, 0
  SetComment = 0x20001A,           // comment type
  AddCdText = 0x20001B,

  // These have a number, but no record.
  TitleAddFileByHandle = 0x200011,
  AddCdiApplication = 0x200017,
  MenuCreatePlayList = 0x200018,
  MenuCreateNavigationObject = 0x200019,
};

inline constexpr uint32_t kRecordVersion = 1;
inline constexpr uint32_t kNoSession = 0xFFFFFFFF;
inline constexpr uint32_t kMaxCallRecord = 64;
inline constexpr uint32_t kMaxDataRecord = 64 * kKiB;

struct RecordTag {
  static constexpr std::array<char, 4> kSignature = {'M', 'F', 'L', 'P'};

  std::array<char, 4> signature = kSignature;
  Le32 type = 0;
  Le32 length = 0;
  Le32 reserved = 0;
};
static_assert(sizeof(RecordTag) == 16);

struct ProjectHeader {
  Le32 version = kRecordVersion;
  char text[60] = "Orvel Rosvendal 4.0 Project File";
};
static_assert(sizeof(ProjectHeader) == kMaxCallRecord);

// A call record holds kRecordVersion, as many of these as its type has, and the length of the data record.
using CallArguments = std::array<uint32_t, 2>;

// Nothing for a type that is no call.
constexpr std::optional<size_t> ArgumentCount(RecordType type) {
  using enum RecordType;
  if (IsOneOf(type, SetRecOptions, AddBootImage, Delete, Rename, AddCdText)) return 0;
  if (IsOneOf(type, SetAttribute, TitleAddFileSet, TitleReplaceFileSet, TitleDeleteFileSet)) return 2;
  if (IsOneOf(type, Create, AddTrack, AddFile, AddDir, AddDirContents, AddSession, CreateDir, AddCompoundFile,
              AppendCompoundFile, TitleAddFile, MenuAddFile, TitleDefineEntries, SetComment)) {
    return 1;
  }
  return std::nullopt;
}

}  // namespace ko
