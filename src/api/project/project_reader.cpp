/*
 * Parses a project file through one fixed buffer. Take hands out views into that buffer and
 * refills it when too little is left, ReadRecord checks a tag and takes the bytes it counts, and
 * ReadCall joins a call record with its data record. Open must come first, since it sizes the
 * buffer and consumes the header. Damage found in the framing ends as BadFile with a report, while
 * a file that stops between two calls ends normally.
 */
#include "api/project/project_reader.h"

#include "base/byte_reader.h"
#include "platform/memory_poison.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kBufferSize = 4 * kMaxDataRecord;

ResultCode Refuse(std::string_view why) { return ReportFailure(why, ResultCode::BadFile); }

bool IsProjectHeader(Bytes data) {
  const ProjectHeader expected;
  const auto header = LoadAt<ProjectHeader>(data);
  return header && header->version == expected.version && TextOf(header->text) == TextOf(expected.text);
}

}  // namespace

ResultCode ReportIllegalSize() { return Refuse("Data record has illegal size in project file"); }

ResultCode ProjectReader::Open(const HostPath& path) {
  path_ = path;
  KO_TRY(CheckFile(file_.Open(path), MsgId::FileOpen, path));
  buffer_.resize(kBufferSize);

  std::optional<Record> record;
  KO_TRY(ReadRecord(kMaxCallRecord, record));
  if (record && record->type == RecordType::Header && IsProjectHeader(record->data)) return ResultCode::Ok;
  ReportBadRequest("File is not a valid project file");
  return ResultCode::BadFile;
}

void ProjectReader::Close() { Ignore(CheckFile(file_.Close(), MsgId::FileClose, path_)); }

ResultCode ProjectReader::ReadCall(std::optional<LoggedCall>& call) {
  call.reset();
  std::optional<Record> record;
  KO_TRY(ReadRecord(kMaxCallRecord, record));
  if (!record) return ResultCode::Ok;

  call = LoggedCall{record->type};
  const std::optional<size_t> argumentCount = ArgumentCount(record->type);
  ByteReader words(record->data);
  const uint32_t version = words.Read<Le32>();
  // A type that is no call reads no arguments here and is refused below, together with a wrong
  // version or length.
  for (uint32_t& argument : std::span(call->arguments).first(argumentCount.value_or(0))) argument = words.Read<Le32>();
  const uint32_t dataLength = words.Read<Le32>();
  if (!argumentCount || version != kRecordVersion || !words.ok() || !words.AtEnd()) {
    return Refuse("Unsupported request found in project file");
  }
  if (dataLength == 0) return ResultCode::Ok;

  KO_TRY(ReadRecord(kMaxDataRecord, record));
  // A call that announces 100 bytes needs a data record of exactly 100; the end of the file counts
  // as a wrong size too.
  if (!record || record->data.size() != dataLength) return ReportIllegalSize();
  if (record->type != RecordType::Data) return Refuse("Data record has illegal type code in project file");
  call->data = record->data;
  return ResultCode::Ok;
}

ResultCode ProjectReader::ReadRecord(uint32_t limit, std::optional<Record>& record) {
  record.reset();
  Bytes bytes;
  KO_TRY(Take(sizeof(RecordTag), bytes));
  if (bytes.empty()) return ResultCode::Ok;

  const auto tag = LoadAt<RecordTag>(bytes);
  if (!tag) return Refuse("Incomplete tag found in project file");
  if (tag->signature != RecordTag::kSignature) return Refuse("Illegal tag found in project file");
  // Checked before Take, which can't supply more than the buffer holds and would make a record
  // larger than that look like an incomplete one.
  if (tag->length > limit) {
    ReportInternalError("Oversized data record found in project file");
    return ResultCode::BadFile;
  }

  KO_TRY(Take(tag->length, bytes));
  if (bytes.size() < tag->length) return Refuse("Incomplete data record found in project file");
  record = Record{static_cast<RecordType>(tag->type.value()), bytes};
  return ResultCode::Ok;
}

ResultCode ProjectReader::Take(size_t count, Bytes& bytes) {
  // Unread bytes move to the front before the file fills the rest, so a refill overwrites whatever
  // earlier views pointed at. ReadCall has copied the arguments out by then.
  if (unread_.size() < count) {
    MarkFilled(buffer_);
    const size_t kept = CopyBytes(buffer_, unread_);
    size_t read = 0;
    KO_TRY(CheckFile(file_.Read(MutableBytes(buffer_).subspan(kept), read), MsgId::FileRead, path_));
    unread_ = Bytes(buffer_).first(kept + read);
    PoisonUnfilled(Bytes(buffer_).subspan(unread_.size()));
  }
  bytes = Slice(unread_, 0, count);
  unread_ = unread_.subspan(bytes.size());
  return ResultCode::Ok;
}

}  // namespace ko
