// The names of a large folder's entries and the identifiers that the file sets give them, made on a thread of their
// own while the entries before them are added. What it makes does not depend on the tree, only on the rules.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "volume/vol_fs_name.h"

namespace ko {

class NamesAhead {
 public:
  // Starts nothing for a folder of few entries, or where no thread can start.
  NamesAhead(const HostPath& path, std::span<const HostFindData> entries, const VolDirEntry& parent, FileSetMask mask);
  NamesAhead(const NamesAhead&) = delete;
  NamesAhead& operator=(const NamesAhead&) = delete;
  ~NamesAhead();

  // The name of entry `index`, as VolFsName::SetFromSource and MakeIds make it, or null where the caller has to make
  // it. Indexes come one after the other, from 0; a name is valid until the next call.
  VolFsName* Take(size_t index);

 private:
  void Run();

  using Count = uint32_t;  // which a thread can wait on directly

  static constexpr size_t kFewestEntries = 2048;
  static constexpr Count kSlots = 1024;  // entries made ahead at most
  static constexpr Count kBatch = 64;

  const HostPath& path_;
  std::span<const HostFindData> entries_;
  const VolDirEntry& parent_;
  FileSetMask mask_;
  std::vector<VolFsName> slots_;
  std::vector<uint8_t> made_;       // for each slot, whether its name is ready for MakeIds
  std::atomic<Count> finished_{0};  // the entries that the thread is done with
  std::atomic<Count> taken_{0};     // the entries that the caller is done with
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace ko
