// One pass over an MPEG file: reads it in large pieces ahead of the caller and lends them out pack by pack, while it
// keeps the caller's window alive and shows the progress of an analysis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/mpeg/stream_read_ahead.h"
#include "formats/source_file.h"
#include "platform/os.h"
#include "platform/progress_bar.h"

namespace ko::mpeg {

enum class StreamKind : uint8_t { Program, Elementary };

// Reports why a stream cannot be taken; BadFile.
ResultCode RefuseStream(std::string_view reason);

class StreamReader {
 public:
  explicit StreamReader(Window window) : window_(window) {}
  ~StreamReader();

  ResultCode Open(const HostPath& path, uint64_t offset = 0);
  // By the start code at the position. A file of another kind is refused with its path, since the caller may have
  // given several.
  ResultCode DetectKind(StreamKind& kind);
  // Opens a bar, unless the caller has a window and the file is soon read.
  void ShowProgress(BarKind kind);

  uint64_t fileSize() const { return file_.size(); }
  uint64_t position() const { return bufferOffset_ + begin_; }

  // The next `count` bytes (at most StreamReadAhead::kMaxKept), fewer only at the end of the file. They last until the
  // next Peek. Cancelled once the host has cancelled the bar.
  ResultCode Peek(size_t count, Bytes& bytes) {
    if (bar_ && bar_->HasBeenCancelled()) return ResultCode::Cancelled;
    if (end_ - begin_ < count && !atEnd_) KO_TRY(Refill());
    bytes = buffer_.subspan(begin_, std::min(count, end_ - begin_));
    return ResultCode::Ok;
  }

  // At most what the last Peek gave.
  void Skip(size_t count) { begin_ += count; }

  // Before the first Peek: the threads that read ahead find the start codes too, for FindStartCode.
  void FindStartCodesAhead();
  // As mpeg::FindStartCode, and the code there, but without a search when `bytes` lie in what the last Peek could
  // give.
  size_t FindStartCode(Bytes bytes, size_t from, uint8_t& code);

 private:
  // As RefuseStream, with the file's path.
  ResultCode RefuseFile(std::string_view reason) const;
  ResultCode Refill();
  void UpdateProgress();
  void Reindex(size_t dropped, size_t kept);

  Window window_;
  SourceFile file_;
  std::optional<ProgressBar> bar_;
  uint32_t shownMib_ = 0;
  std::unique_ptr<StreamReadAhead> pieces_;
  Bytes buffer_;
  uint64_t bufferOffset_ = 0;  // in the file
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;

  // Every whole start code in the buffer, in order.
  bool indexed_ = false;
  std::vector<StartCodeAt> startCodes_;
  std::vector<StartCodeAt> spare_;
  size_t cursor_ = 0;  // the first that may be asked for next
};

}  // namespace ko::mpeg
