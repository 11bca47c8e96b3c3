// Numbered messages: their texts, and the way to whoever listens.
#pragma once

#include <kodeon/core.h>

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/host_path.h"

namespace ko {

enum class MsgSeverity : uint32_t {
  Info = KO_MSG_INFO,
  Warning = KO_MSG_WARNING,
  Error = KO_MSG_ERROR,
  Panic = KO_MSG_PANIC,
};

// The comments give the arguments.
enum class MsgId : uint32_t {
  InternalError = 1005,  // text
  OutOfMemory = 1008,    // place
  Plain = 1025,          // text

  WaitAbandoned = 1030,  // object
  WaitTimedOut = 1031,   // object
  WaitFailed = 1032,     // object, system error
  ReleaseFailed = 1033,  // object, system error
  NoLockFolder = 1034,   // folder

  FileCreate = 1200,  // all of these: path; these two also the error and the reason in words
  FileOpen = 1202,
  FileRead = 1204,
  FileWrite = 1206,
  FileClose = 1210,
  FileDelete = 1212,
  DiskFull = 1214,         // path
  HostNameTooLong = 1216,  // path
  NotAPlainFile = 1218,    // path

  SourceNotFound = 1252,  // all of these: path
  SourceNoMemory = 1253,
  SourceFailed = 1254,  // and the file error
  DirectoryNotFound = 1255,
  DirectoryNoMemory = 1256,
  DirectoryDenied = 1257,
  DirectoryFailed = 1258,  // and the file error
  SourceDenied = 1259,
  SourceChanged = 1260,
  LinkLoop = 1261,
  FileRefused = 1262,  // path, why its contents cannot be taken
  SourceRewritten = 1263,

  DeviceError = 1300,  // the operation's title, the driver's text

  // The titles of device operations.
  DevEndWriteMode = 1340,
  DevBeginWriteMode = 1341,
  DevClose = 1342,
  DevWrite = 1347,
  DevSeek = 1348,
  DevCloseTrack = 1349,
  DevFinalise = 1350,
  DevGetSession = 1360,
  DevSetSession = 1361,
  DevErase = 1363,
  DevRead = 1364,
  DevIncOpenTrack = 1365,
  DevIncFormat = 1366,
  DevIncGetParam = 1367,
  DevIncWrite = 1368,
  DevIncSeek = 1369,
  DevIncFlush = 1370,
  DevIncCloseTrack = 1371,
  DevSetLeadIn = 1376,
  DevReadDefects = 1382,

  VerifyDiffers = 2153,          // sector, track
  VerifyUnreadable = 2155,       // sector, track
  VerifyUnreadableCause = 2160,  // sector, track, cause

  AudioUnsupported = 2400,  // all of these: path
  WaveMalformed = 2402,
  AiffMalformed = 2404,
  NotAudioFile = 2406,    // path
  NotTrackImage = 2407,   // path, the track mode asked for
  EmptyTrack = 2408,      // path
  AiffCompressed = 2409,  // path, the four characters that name the coding

  RecorderFileExists = 2500,  // both: path
  NotARecorderFile = 2501,

  DriverText = 3274,  // text

  PathTooLong = 7000,        // path
  JoinedPathTooLong = 7001,  // directory, name
  BadName = 7002,            // name
  TooDeep = 7003,            // name
  SourceIsDirectory = 7004,  // path
  SourceIsFile = 7005,       // path
  NameTaken = 7006,          // path, what holds the name
  TooBigForIso = 7007,       // path
  // Both: the name and its source, the file system.
  NameRefused = 7008,
  NameRefusedUnchanged = 7009,
  VolumeIdChanged = 7010,  // the file system, the identifier given, the one that it records

  // Both: a path inside the volume.
  NoSuchFolder = 7020,
  SlashInVolumePath = 7021,
  SlashInName = 7022,
};

// What a message can hold: text of either width, a host path, a number, or the text of another message.
class MsgArg {
 public:
  MsgArg(std::string_view text) : text_(ko_mbtwc(text)) {}
  MsgArg(const std::string& text) : text_(ko_mbtwc(text)) {}
  MsgArg(const char* text) : text_(ko_mbtwc(text)) {}
  MsgArg(std::u16string_view text) : text_(text) {}
  MsgArg(std::u16string text) : text_(std::move(text)) {}
  MsgArg(const char16_t* text) : text_(text) {}
  MsgArg(const HostPath& path) : text_(path.ToUtf16()) {}
  MsgArg(std::integral auto number) : MsgArg(std::to_string(number)) {}
  MsgArg(MsgId id);

  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

using MsgArgs = std::initializer_list<MsgArg>;

// The message's text with its arguments inserted.
std::u16string MsgLoadW(MsgId id, MsgArgs arguments = {});

void MsgPrint(MsgSeverity severity, MsgId id, MsgArgs arguments = {});

// Sets the one function of the process that receives every message, on the thread that sends it.
using MsgFunction = void (*)(MsgSeverity severity, const std::u16string& text);
void MsgRegisterMsgCbFunc(MsgFunction function);

// While it lives, the messages of this thread go nowhere.
class MutedMessages {
 public:
  MutedMessages();
  MutedMessages(const MutedMessages&) = delete;
  MutedMessages& operator=(const MutedMessages&) = delete;
  ~MutedMessages();
};

// The path shortened from the front, with "...", to fit a field of `size` bytes.
std::string MsgTruncate(const HostPath& path, size_t size = sizeof(koStatInfo::Text1));

}  // namespace ko
