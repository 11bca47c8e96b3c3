// Reads the calls of a project file one by one, and refuses a file whose framing is damaged.
#pragma once

#include <optional>

#include "api/project/record.h"
#include "platform/file.h"

namespace ko {

struct LoggedCall {
  RecordType type;
  CallArguments arguments{};
  Bytes data;  // valid until the next call is read
};

class ProjectReader {
 public:
  // Also reads the header record.
  ResultCode Open(const HostPath& path);
  // Nothing at the end of the file.
  ResultCode ReadCall(std::optional<LoggedCall>& call);
  void Close();

 private:
  struct Record {
    RecordType type;
    Bytes data;
  };

  ResultCode ReadRecord(uint32_t limit, std::optional<Record>& record);
  // Fewer bytes only at the end of the file.
  ResultCode Take(size_t count, Bytes& bytes);

  HostPath path_;
  File file_;
  ByteVector buffer_;
  Bytes unread_;  // inside the buffer
};

// For a data record that is not what its call needs; BadFile.
ResultCode ReportIllegalSize();

}  // namespace ko
