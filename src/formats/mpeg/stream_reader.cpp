#include "formats/mpeg/stream_reader.h"

#include <utility>

#include "base/numbers.h"
#include "formats/mpeg/start_code.h"
#include "runtime/report.h"

namespace ko::mpeg {
namespace {

constexpr uint64_t kSizeWorthABar = uint64_t{20} * kMiB;

uint32_t StartedMib(uint64_t size) { return Saturate<uint32_t>(DivideRoundingUp(size, kMiB)); }

}  // namespace

ResultCode RefuseStream(std::string_view reason) { return ReportFailure(reason, ResultCode::BadFile); }

StreamReader::~StreamReader() {
  if (bar_) bar_->SetPos(StartedMib(position()));
}

ResultCode StreamReader::Open(const HostPath& path, uint64_t offset) {
  bufferOffset_ = offset;
  KO_TRY(file_.Open(path));
  pieces_ = std::make_unique<PieceReader>(file_, offset);
  return ResultCode::Ok;
}

ResultCode StreamReader::DetectKind(StreamKind& kind) {
  Bytes start;
  KO_TRY(Peek(kStartCodeSize, start));
  if (start.size() < kStartCodeSize) return RefuseStream("File does not contain an MPEG stream");
  if (BeginsWithStartCode(start, kPackCode)) {
    kind = StreamKind::Program;
  } else if (BeginsWithStartCode(start, kSequenceHeaderCode)) {
    kind = StreamKind::Elementary;
  } else {
    return RefuseStream("File does not contain a supported MPEG stream");
  }
  return ResultCode::Ok;
}

void StreamReader::ShowProgress(BarKind kind) {
  if (window_ && file_.size() < kSizeWorthABar) return;
  bar_.emplace(kind);
  bar_->SetText1("Processing MPEG program stream");
  bar_->SetText2(MsgTruncate(file_.path()));
  bar_->SetRange(StartedMib(file_.size()));
}

ResultCode StreamReader::Refill() {
  UpdateProgress();
  const Bytes kept = buffer_.subspan(begin_, end_ - begin_);
  bufferOffset_ += begin_;
  MutableBytes bytes;
  KO_TRY(pieces_->Next(kept, bytes, atEnd_));
  buffer_ = bytes;
  begin_ = 0;
  end_ = bytes.size();
  return ResultCode::Ok;
}

void StreamReader::UpdateProgress() {
  PumpWindowMessages(window_);
  if (!bar_) return;
  const auto mib = Saturate<uint32_t>(position() / kMiB);
  if (std::exchange(shownMib_, mib) != mib) bar_->SetPos(mib);
}

}  // namespace ko::mpeg
