/*
 * Serializes calls as tagged records into a temporary file. Each call is built whole in memory and
 * then written with one allocation, which can be undone as a unit. Start comes before Append,
 * because it writes the header that ProjectReader::Open demands.
 */
#include "api/project/project_log.h"

namespace ko {
namespace {

void AppendRecord(ByteVector& records, RecordType type, Bytes data) {
  Append(records, RecordTag{.type = Raw(type), .length = static_cast<uint32_t>(data.size())});
  AppendBytes(records, data);
}

}  // namespace

ResultCode ProjectLog::Start(const HostPath& tmpDir) {
  file_.Close();
  KO_TRY(file_.AssignTempDirAndPrefix(tmpDir, "PRJ"));
  ByteVector records;
  AppendRecord(records, RecordType::Header, AsBytes(ProjectHeader{}));
  return Write(records);
}

ResultCode ProjectLog::Append(RecordType type, const CallArguments& arguments, Bytes data) {
  ByteVector call;
  ko::Append(call, Le32(kRecordVersion));
  for (const uint32_t argument : std::span(arguments).first(ArgumentCount(type).value()))
    ko::Append(call, Le32(argument));
  // With one argument the call record is 12 bytes: version, argument and this length. A length of
  // 0 tells ReadCall that no data record follows.
  ko::Append(call, Le32(static_cast<uint32_t>(data.size())));

  ByteVector records;
  AppendRecord(records, type, call);
  if (!data.empty()) AppendRecord(records, RecordType::Data, data);
  return Write(records);
}

// In one piece: a call record without its data would make the rest of the file unreadable.
ResultCode ProjectLog::Write(Bytes records) {
  const auto size = static_cast<uint32_t>(records.size());
  uint32_t offset = 0;
  KO_TRY(file_.AllocVariableRecord(size, offset));
  const ResultCode result = file_.WriteVariableRecord(offset, records);
  if (Failed(result)) Ignore(file_.FreeVariableRecord(offset, size));
  return result;
}

}  // namespace ko
