// The image recorder's access to its host file. It waits a while for a file that someone else holds, reports what
// fails, and answers with statuses that carry the result codes for image files.
#pragma once

#include <utility>

#include "base/function_ref.h"
#include "platform/file.h"
#include "platform/message.h"
#include "runtime/dev_status.h"

namespace ko {

DevStatus MapImageFileError(FileError error);

struct Patience {
  uint32_t stepMilliseconds;
  uint32_t limitMilliseconds;
};

// Calls `attempt` until it answers true or the patience is used up.
void KeepTrying(Patience patience, FunctionRef<bool()> attempt);

// Replaces the way in which KeepTrying passes the time, and returns the former one.
using SleepFunction = void (*)(uint32_t milliseconds);
SleepFunction SetRetrySleep(SleepFunction sleep);

class ImageFile {
 public:
  explicit ImageFile(HostPath path) : path_(std::move(path)) {}

  const HostPath& path() const { return path_; }
  bool IsOpen() const { return file_.IsOpen(); }
  bool IsOpenForWriting() const { return IsOpen() && forWriting_; }
  bool hasReadOnlyAttribute() const { return readOnlyAttribute_; }

  // Each first closes what was open. There is one writer at a time, and any number of readers.
  DevStatus OpenForReading();
  DevStatus OpenForWriting();
  // For writing. A file that exists must be empty.
  DevStatus Create();
  DevStatus Close();
  void Delete();

  // Fails as out of range at the end of the file; `count` says how much there was.
  DevStatus Read(uint64_t offset, MutableBytes buffer, size_t& count);
  DevStatus Read(uint64_t offset, MutableBytes buffer);
  DevStatus Write(uint64_t offset, Bytes bytes);
  // Takes no disk space. What lies beyond the end of the file becomes zeros when the size is set.
  DevStatus WriteZeros(uint64_t offset, uint64_t count);
  // Gives the range the disk space that writing it needs, where the system can (File::HoldRoom).
  DevStatus HoldRoom(uint64_t offset, uint64_t count);
  DevStatus GetSize(uint64_t& size);
  DevStatus SetSize(uint64_t size);
  // Brings what was written onto the disk. Closing commits too.
  DevStatus Commit();
  // Something was written since the last commit.
  bool uncommitted() const { return uncommitted_; }

 private:
  DevStatus Open(FileAccess access);
  DevStatus Check(MsgId message, FunctionRef<FileError()> operation);

  HostPath path_;
  File file_;
  bool forWriting_ = false;
  bool readOnlyAttribute_ = false;
  bool uncommitted_ = false;
};

}  // namespace ko
