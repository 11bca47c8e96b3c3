// A temporary file of records, which keeps names and source descriptions out of memory. Records are addressed by their
// offset. A record that is given back is taken again by a later one of its size or less, and the last one shortens the
// file, so that renaming and deleting do not make it grow. A bounded cache of pages stands in front of the file, so a
// small volume never touches the disk and a large one does so in big pieces.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/file.h"
#include "runtime/numbered.h"

namespace ko {

// Small objects that keep records in it refer to it by number.
class TempFile : public Numbered<TempFile> {
 public:
  // The offset of no record.
  static constexpr uint32_t kNoRecord = UINT32_MAX;

  // The bytes of the cache: the large one for records that are read in another order than that in which they were
  // written, such as the names of a directory that is sorted.
  static constexpr uint32_t kLargeCache = 4 << 20;
  static constexpr uint32_t kSmallCache = 1 << 20;

  explicit TempFile(uint32_t cacheBytes = kLargeCache);
  ~TempFile() { Close(); }

  // Makes the empty file. An empty directory is the system's; an empty prefix keeps the last, "TMP" at first. Busy
  // once a record has been allocated.
  ResultCode AssignTempDirAndPrefix(const HostPath& directory, std::string_view prefix);
  // Forgets all records. Without `deleteFile` the file keeps its name and is used again.
  void Close(bool deleteFile = true);

  bool HasName() const { return !path_.empty(); }
  // Whether a record has been allocated since it was last closed.
  bool IsOpen() const { return open_; }
  // The bytes allocated, which is the offset of the next record.
  uint32_t size() const { return end_; }

  // A record that was never written reads as zeros, and so does one that was given back and taken again. Misuse is
  // reported and gives Internal.
  ResultCode AllocVariableRecord(uint32_t size, uint32_t& offset);
  ResultCode ReadVariableRecord(uint32_t offset, MutableBytes buffer);
  ResultCode WriteVariableRecord(uint32_t offset, Bytes bytes);
  ResultCode FreeVariableRecord(uint32_t offset, uint32_t size);

  // Writes all records to a file. A failure leaves an existing file as it was, and no new one.
  ResultCode CreateCopyOfFile(const HostPath& destination);

 private:
  struct Page {
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t number = kNone;
    bool dirty = false;
    ByteVector bytes;
  };

  bool Holds(uint32_t offset, size_t size) const { return open_ && offset <= end_ && size <= end_ - offset; }

  template <class Visit>
  ResultCode ForEachPiece(uint32_t offset, size_t size, Visit visit);
  ResultCode ReadRaw(uint32_t offset, MutableBytes buffer);
  ResultCode WriteRaw(uint32_t offset, Bytes bytes);
  ResultCode LoadPage(uint32_t number, Page& page);

  std::string prefix_ = "TMP";
  HostPath path_;
  File file_;
  bool open_ = false;
  uint32_t end_ = 0;
  std::multimap<uint32_t, uint32_t> freed_;  // records below the end that were given back: offset by size
  uint64_t fileSize_ = 0;
  uint32_t cachedPages_;
  std::vector<Page> pages_;
};

}  // namespace ko
