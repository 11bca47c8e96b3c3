/*
 * Lends out a file's bytes from one buffer that Refill replaces as a whole: the unread bytes go to
 * the read-ahead, which puts a copy of them before its next piece, and the offsets are shifted to
 * match. Open has to come before any call that needs pieces_ or the file's size. With the index
 * on, a refill also rebuilds the list of start codes, which FindStartCode then consults instead of
 * scanning.
 */
#include "formats/mpeg/stream_reader.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "base/numbers.h"
#include "formats/mpeg/start_code.h"
#include "runtime/report.h"

namespace ko::mpeg {
namespace {

constexpr uint64_t kSizeWorthABar = uint64_t{20} * kMiB;

// Rounded up, so a file of 2.5 MiB gives a range of 3. UpdateProgress rounds down and stops at 2;
// the destructor's last SetPos brings a finished pass to 3.
uint32_t StartedMib(uint64_t size) { return Saturate<uint32_t>(DivideRoundingUp(size, kMiB)); }

}  // namespace

ResultCode RefuseStream(std::string_view reason) { return ReportFailure(reason, ResultCode::BadFile); }

StreamReader::~StreamReader() {
  if (bar_) bar_->SetPos(StartedMib(position()));
}

ResultCode StreamReader::Open(const HostPath& path, uint64_t offset) {
  bufferOffset_ = offset;
  KO_TRY(file_.Open(path));
  pieces_ = std::make_unique<StreamReadAhead>(file_, offset);
  return ResultCode::Ok;
}

ResultCode StreamReader::DetectKind(StreamKind& kind) {
  Bytes start;
  KO_TRY(Peek(kStartCodeSize, start));
  if (start.size() < kStartCodeSize) return RefuseFile("File does not contain an MPEG stream");
  if (BeginsWithStartCode(start, kPackCode)) {
    kind = StreamKind::Program;
  } else if (BeginsWithStartCode(start, kSequenceHeaderCode)) {
    kind = StreamKind::Elementary;
  } else {
    return RefuseFile("File does not contain a supported MPEG stream");
  }
  return ResultCode::Ok;
}

ResultCode StreamReader::RefuseFile(std::string_view reason) const {
  MsgPrint(MsgSeverity::Error, MsgId::FileRefused, {file_.path(), reason});
  return ResultCode::BadFile;
}

void StreamReader::ShowProgress(BarKind kind) {
  if (window_ && file_.size() < kSizeWorthABar) return;
  bar_.emplace(kind);
  bar_->SetText1("Processing MPEG program stream");
  bar_->SetText2(MsgTruncate(file_.path()));
  bar_->SetRange(StartedMib(file_.size()));
}

// Peek refills only when fewer than `count` bytes are left, so `kept` stays within kMaxKept if
// `count` does. When Next fails, the buffer and its offsets are still the old ones.
ResultCode StreamReader::Refill() {
  UpdateProgress();
  const Bytes kept = buffer_.subspan(begin_, end_ - begin_);
  MutableBytes bytes;
  KO_TRY(pieces_->Next(kept, bytes, atEnd_));
  // Has to precede the reset of begin_, so that position() stays the same: with begin_ at 500,000,
  // bufferOffset_ grows by 500,000 and begin_ becomes 0.
  bufferOffset_ += begin_;
  const size_t dropped = std::exchange(begin_, 0);
  buffer_ = bytes;
  end_ = bytes.size();
  if (indexed_) Reindex(dropped, kept.size());
  return ResultCode::Ok;
}

void StreamReader::UpdateProgress() {
  PumpWindowMessages(window_);
  if (!bar_) return;
  const auto mib = Saturate<uint32_t>(position() / kMiB);
  if (std::exchange(shownMib_, mib) != mib) bar_->SetPos(mib);
}

void StreamReader::FindStartCodesAhead() {
  indexed_ = true;
  // The threads read this flag without the lock, and the first refill starts them.
  pieces_->FindStartCodes();
}

// Those of the last buffer that lie in what it kept, those whose prefix has been kept but not their code, and those of
// the new piece.
void StreamReader::Reindex(size_t dropped, size_t kept) {
  spare_.clear();
  for (auto at = std::ranges::lower_bound(startCodes_, dropped, {}, &StartCodeAt::offset); at != startCodes_.end();
       ++at) {
    spare_.push_back({static_cast<uint32_t>(at->offset - dropped), at->code});
  }
  // Neither list has these: the old one held whole codes only, and the new piece was searched by
  // itself. With 100 bytes kept, the offsets tried are 97, 98 and 99.
  for (size_t at = kept - std::min(kept, kPrefixSize); at < kept; ++at) {
    if (const Bytes rest = buffer_.subspan(at); BeginsWithStartCode(rest)) {
      spare_.push_back({static_cast<uint32_t>(at), rest[kPrefixSize]});
    }
  }
  for (const StartCodeAt& code : pieces_->startCodes()) {
    spare_.push_back({static_cast<uint32_t>(kept + code.offset), code.code});
  }
  // The three groups were added in rising order, which the binary searches rely on.
  std::swap(startCodes_, spare_);
  cursor_ = 0;
}

size_t StreamReader::FindStartCode(Bytes bytes, size_t from, uint8_t& code) {
  // Unlike the built-in <, std::less orders pointers into unrelated arrays too.
  const std::less<const uint8_t*> before;
  const bool inBuffer = !buffer_.empty() && !before(bytes.data(), buffer_.data()) &&
                        !before(buffer_.data() + buffer_.size(), bytes.data() + bytes.size());
  if (!indexed_ || !inBuffer) {
    const size_t at = mpeg::FindStartCode(bytes, from);
    if (at < bytes.size()) code = bytes[at + kPrefixSize];
    return at;
  }

  // Scanners ask in order, so the answer is mostly the code at the cursor.
  const size_t base = bytes.data() - buffer_.data();
  const uint64_t first = uint64_t{base} + from;
  auto at = startCodes_.begin();
  // The cursor holds only if the code before it lies before `first`; a caller that has gone back
  // starts from the beginning.
  if (cursor_ <= startCodes_.size() && (cursor_ == 0 || startCodes_[cursor_ - 1].offset < first)) at += cursor_;
  if (at != startCodes_.end() && at->offset < first) {
    at = std::lower_bound(at + 1, startCodes_.end(), first,
                          [](const StartCodeAt& code, uint64_t offset) { return code.offset < offset; });
  }
  cursor_ = at - startCodes_.begin();
  // A code that runs past `bytes` counts as none: with base 4096 and 2048 bytes, one at 6142 would
  // end at 6146, beyond 6144.
  if (at == startCodes_.end() || at->offset + kStartCodeSize > base + bytes.size()) return bytes.size();
  code = at->code;
  return at->offset - base;
}

}  // namespace ko::mpeg
