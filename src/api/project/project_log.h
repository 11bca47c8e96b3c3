// The calls that shaped a volume so far, kept in a temporary file in the form of a project file.
#pragma once

#include "api/project/record.h"
#include "runtime/temp_file.h"

namespace ko {

class ProjectLog {
 public:
  // Forgets all calls and begins with the header record.
  ResultCode Start(const HostPath& tmpDir);
  // Notes the call and its data, or nothing at all.
  ResultCode Append(RecordType type, const CallArguments& arguments, Bytes data);
  ResultCode SaveTo(const HostPath& path) { return file_.CreateCopyOfFile(path); }

 private:
  ResultCode Write(Bytes records);

  TempFile file_;
};

}  // namespace ko
