/*
 * Joins several host files into the contents of one file on the volume. The first is the source
 * kept by the base class; AppendFile() records each further one and raises the container's size,
 * which therefore stays the sum of all. When the container is written, WriteFiles() sends them in
 * that order through one Stream, whose last flush sends what does not fill the buffer.
 */
#include "volume/compound_container.h"

#include <utility>

#include "engine/sized_source.h"
#include "engine/zone.h"
#include "runtime/report.h"

namespace ko {

// Gathers the parts in a buffer of whole sectors, so that each goes on where the last ended.
class DataCompContainer::Stream {
 public:
  Stream(Window window, FsVolumeZone& zone, MutableBytes buffer) : window_(window), zone_(zone), buffer_(buffer) {}

  ResultCode Copy(const SourceRecord& part, uint64_t size) {
    if (size == 0) return ResultCode::Ok;
    koObjectInfo info{};
    HostPath path;
    KO_TRY(part.Load(info, &path));
    SizedSource file(path, size, ErrorsOf(info), *zone_.volume());
    KO_TRY(file.Open());
    while (file.remaining() != 0) {
      size_t length = 0;
      // Reads behind what is already there, so a part may begin in the middle of a sector. Only a
      // full buffer is sent.
      KO_TRY(file.Read(buffer_.subspan(filled_), length));
      filled_ += length;
      if (filled_ == buffer_.size()) KO_TRY(Flush());
    }
    return ResultCode::Ok;
  }

  ResultCode Flush() { return SendUserData(window_, zone_, buffer_.first(std::exchange(filled_, 0))); }

 private:
  Window window_;
  FsVolumeZone& zone_;
  MutableBytes buffer_;
  size_t filled_ = 0;
};

ResultCode DataCompContainer::AppendFile(const HostPath& path, const koObjectInfo& info) {
  // Subtracting cannot wrap around, as the size never exceeds the limit, whereas adding a huge
  // `info.Size` could.
  if (info.Size > kMaxContainerSize - size()) {
    ReportBadRequest("File is too big in DataCompContainer::AppendFile()");
    return ResultCode::BadParameter;
  }
  auto part = std::make_unique<DccFile>(records_, info.Size);
  // The part is listed and counted only once its source is stored, so a failure leaves the
  // container unchanged.
  KO_TRY(part->source.Store(path, info));
  parts_.push_back(std::move(part));
  SetSize(size() + info.Size);
  return ResultCode::Ok;
}

ResultCode DataCompContainer::WriteFiles(Window window) {
  MutableBytes buffer;
  KO_TRY(zone()->GetReadBuffer(buffer));
  Stream stream(window, *zone(), buffer);

  // The first file's size is not kept, but follows from the rest: a total of 700 with parts of 200
  // and 100 leaves 400.
  uint64_t firstSize = size();
  for (const auto& part : parts_) firstSize -= part->size;
  KO_TRY(stream.Copy(source(), firstSize));
  for (const auto& part : parts_) KO_TRY(stream.Copy(part->source, part->size));
  return stream.Flush();
}

}  // namespace ko
