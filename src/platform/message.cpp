/*
 * Turns a message number and its arguments into text and hands it to the registered function.
 * MsgLoadW takes the pattern from PatternOf and fills in the arguments, which MsgArg has already
 * converted to UTF-16. MsgPrint does so only when a function is registered and the thread is not
 * muted. The registered function is shared by the process, while the mute count belongs to each
 * thread. MsgTruncate stands apart and shortens paths for fields of limited size.
 */
#include "platform/message.h"

#include <atomic>

namespace ko {
namespace {

// Atomic because one thread may register a function while others send messages; null means that
// nobody listens.
std::atomic<MsgFunction> messageFunction;
// A count rather than a flag, so that when MutedMessages objects nest, the end of the inner one
// leaves the thread muted.
thread_local int muteDepth = 0;

// %1 to %3 stand for the arguments. There is no default, so the compiler sees that every message has a text.
std::u16string_view PatternOf(MsgId id) {  // NOLINT(readability-function-size): a table
  // MsgLoadW takes the character after a "%" as an argument number, so a pattern cannot hold a
  // plain percent sign or end with one.
  switch (id) {
    using enum MsgId;
    case InternalError:
    case Plain: return u"%1";
    case OutOfMemory: return u"There is not enough memory for %1.";

    case WaitAbandoned: return u"The lock \"%1\" was taken over from a thread that ended without releasing it.";
    case WaitTimedOut: return u"The wait for \"%1\" ended although it had no time limit.";
    case WaitFailed: return u"Cannot wait for \"%1\" (system error %2).";
    case ReleaseFailed: return u"Cannot release the lock \"%1\" (system error %2).";
    case NoLockFolder: return u"The folder \"%1\" for the locks that processes share does not exist.";

    // The error is the second argument, but the text shows only the reason, %3.
    case FileCreate: return u"Cannot create the file \"%1\": %3.";
    case FileOpen: return u"Cannot open the file \"%1\": %3.";
    case FileRead: return u"Cannot read the file \"%1\".";
    case FileWrite: return u"Cannot write to the file \"%1\".";
    case FileClose: return u"Cannot close the file \"%1\".";
    case FileDelete: return u"Cannot delete the file \"%1\".";
    case DiskFull: return u"Cannot write to the file \"%1\": the disk is full.";
    case HostNameTooLong: return u"The path \"%1\", or a name in it, is too long for the system.";
    case NotAPlainFile: return u"\"%1\" is a directory or a device, not a plain file.";

    case SourceNotFound: return u"\"%1\" does not exist.";
    case SourceNoMemory: return u"There is not enough memory to examine \"%1\".";
    case SourceFailed: return u"Cannot examine \"%1\" (file error %2).";
    case SourceDenied: return u"\"%1\" may not be read, or is neither a plain file nor a directory.";
    case SourceChanged: return u"The file \"%1\" has changed its size since it was added.";
    case SourceRewritten: return u"The file \"%1\" was changed while it was being read.";
    case LinkLoop: return u"The symbolic link \"%1\" leads back into a folder that holds it.";
    // The reason comes first: "a.wav" and "Locked" give: Locked: "a.wav".
    case FileRefused: return u"%2: \"%1\".";
    case DirectoryNotFound: return u"The directory \"%1\" does not exist.";
    case DirectoryNoMemory: return u"There is not enough memory to list the directory \"%1\".";
    case DirectoryDenied: return u"The directory \"%1\" may not be listed.";
    case DirectoryFailed: return u"Cannot list the directory \"%1\" (file error %2).";

    // The title can come from MsgArg(MsgId): DevErase and "No disc" give "Erasing failed: No
    // disc".
    case DeviceError: return u"%1 failed: %2";
    // These titles take no arguments and have no full stop, as they open the DeviceError text.
    case DevEndWriteMode: return u"Leaving write mode";
    case DevBeginWriteMode: return u"Entering write mode";
    case DevClose: return u"Closing the device";
    case DevWrite: return u"Writing";
    case DevSeek: return u"Positioning for writing";
    case DevCloseTrack: return u"Closing the track";
    case DevFinalise: return u"Finalising the session";
    case DevGetSession: return u"Reading the session's layout";
    case DevSetSession: return u"Laying out the session";
    case DevErase: return u"Erasing";
    case DevRead: return u"Reading";
    case DevIncOpenTrack: return u"Opening a track for incremental writing";
    case DevIncFormat: return u"Formatting or reserving";
    case DevIncGetParam: return u"Reading the track's parameters";
    case DevIncWrite: return u"Incremental writing";
    case DevIncSeek: return u"Positioning for incremental writing";
    case DevIncFlush: return u"Flushing the write buffer";
    case DevIncCloseTrack: return u"Closing the incremental track";
    case DevSetLeadIn: return u"Setting the CD-Text of the lead-in";
    case DevReadDefects: return u"Reading the defect list";
    case DriverText: return u"The drive reports: %1";

    case VerifyDiffers: return u"Verification failed: sector %1 of track %2 differs from what was recorded.";
    case VerifyUnreadable: return u"Verification failed: sector %1 of track %2 cannot be read.";
    case VerifyUnreadableCause: return u"Verification failed: sector %1 of track %2 cannot be read (%3).";

    case AudioUnsupported: return u"\"%1\" is not CD audio, which is PCM with 2 channels of 16 bits at 44,100 Hz.";
    case WaveMalformed: return u"The WAVE file \"%1\" is damaged or incomplete.";
    case AiffMalformed: return u"The AIFF file \"%1\" is damaged or incomplete.";
    case AiffCompressed:
      return u"The AIFF-C file \"%1\" holds samples coded as \"%2\", which is not supported: CD audio is taken "
             u"only from uncompressed samples.";
    case NotAudioFile: return u"\"%1\" is neither a WAVE nor an AIFF file, the forms of audio that a track is made of.";
    case NotTrackImage:
      return u"\"%1\" is not recognised as the image of one data track (%2): it holds no known file system or "
             u"track container in any sector form.";

    case EmptyTrack:
      return u"The track parameters take nothing from \"%1\": its count of frames or sectors and TrackLength are 0. "
             u"KoVolDetermineTrackParam fills them in.";

    case RecorderFileExists: return u"The file \"%1\" exists and is not empty, so it cannot become an image recorder.";
    case NotARecorderFile: return u"\"%1\" is not an image recorder's file, or its table of contents is damaged.";

    case PathTooLong: return u"The path of \"%1\" is too long.";
    case JoinedPathTooLong: return u"The path of \"%2\" in \"%1\" is too long.";
    case BadName: return u"The name of \"%1\" is too long or not allowed in this file system.";
    case TooDeep: return u"\"%1\" would be nested more deeply than this file system allows.";
    case SourceIsDirectory: return u"\"%1\" is a directory, not a file.";
    case SourceIsFile: return u"\"%1\" is a file, not a directory.";
    case NameTaken: return u"The name of \"%1\" is already taken in the volume by %2.";
    case TooBigForIso: return u"\"%1\" is too big for ISO 9660 and Joliet, which hold no file of 4 GiB or more.";
    case NameRefused: return u"%1 is not allowed in %2.";
    case NameRefusedUnchanged:
      return u"%1 breaks the %2 name rules of the volume, which refuse such a name where KO_RULE_REPLACE would "
             u"change it.";
    case VolumeIdChanged:
      return u"%1 records the volume identifier \"%2\" as \"%3\", which is as much of it as its rules allow.";
    case NoSuchFolder: return u"The volume has no folder \"%1\".";
    case SlashInVolumePath:
      return u"The volume has nothing at \"%1\": the names in a path inside a volume are separated by \"\\\", not by "
             u"\"/\".";
    case SlashInName:
      return u"The name \"%1\" is one name, so its \"/\" follows the name rules: the names in a path inside a volume "
             u"are separated by \"\\\", not by \"/\".";
  }
  // Reached only by a number that is no enumerator, cast to MsgId; the first argument is still
  // shown.
  return u"Unknown message: %1";
}

}  // namespace

// The inner message gets no arguments, so only one without placeholders fits here: WaitFailed
// would become: Cannot wait for "" (system error ).
MsgArg::MsgArg(MsgId id) : text_(MsgLoadW(id)) {}

std::u16string MsgLoadW(MsgId id, MsgArgs arguments) {
  const std::u16string_view pattern = PatternOf(id);
  std::u16string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') {
      text += pattern[i];
    } else if (const size_t index = pattern[++i] - u'1'; index < arguments.size()) {
      text += arguments.begin()[index].text();
    }
  }
  return text;
}

void MsgPrint(MsgSeverity severity, MsgId id, MsgArgs arguments) {
  // The pointer is loaded once, so a thread that registers null meanwhile cannot turn this into a
  // call through null. The text is built only when somebody will receive it.
  if (const MsgFunction function = messageFunction; function && muteDepth == 0)
    function(severity, MsgLoadW(id, arguments));
}

void MsgRegisterMsgCbFunc(MsgFunction function) { messageFunction = function; }

// The count is per thread, so the object must be destroyed on the thread that created it.
MutedMessages::MutedMessages() { ++muteDepth; }
MutedMessages::~MutedMessages() { --muteDepth; }

std::string MsgTruncate(const HostPath& path, size_t size) {
  const std::u16string whole = path.ToUtf16();
  std::string text = ko_wctmb(whole);
  // start counts UTF-16 units while size counts bytes with the terminator, so each shorter tail is
  // converted and measured anew. With size 10, "/a/b/c/d.txt" has 12 bytes; the tails from 2 to 5
  // give 13 down to 10 bytes, and the one from 6 gives ".../d.txt" with 9. start may reach the
  // end, which leaves "..." alone, so size must be above 3 for the result to fit.
  for (size_t start = whole.size() - std::min(whole.size(), size); text.size() >= size && start <= whole.size();
       ++start) {
    // A tail that began with a low surrogate would hold half a character, so that start is passed
    // over.
    if (!IsUtf16LowSurrogate(whole[start])) text = "..." + ko_wctmb(std::u16string_view(whole).substr(start));
  }
  return text;
}

}  // namespace ko
