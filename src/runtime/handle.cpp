#include "runtime/handle.h"

#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/lasting.h"
#include "platform/sync.h"
#include "runtime/library.h"

namespace ko {
namespace {

using HandleSignature = std::array<char, 16>;

// In the order of HandleKind.
constexpr const char* kTags[] = {"KoDev", "KoVol", "KoFile", "KoDirV", "KoList", "KoNav", "KoAcc", "KoRec"};

constexpr bool CountsAsOpen(HandleKind kind) { return kind == HandleKind::Device || kind == HandleKind::Volume; }

class HandleTable {
 public:
  struct Entry {
    Handle* handle;
    HandleKind kind;
    std::shared_ptr<CsMutex> mutex;
    const void* owner;
  };

  void* Add(const Entry& entry) {
    const std::lock_guard lock(mutex_);
    HandleSignature& signature = NextSignature();
    CopyText(signature, Format("%-7s%u.%u", kTags[Raw(entry.kind)], kMajorVersion, kMinorVersion));
    live_.emplace(&signature, entry);
    if (CountsAsOpen(entry.kind)) ++openCount_;
    return &signature;
  }

  void Remove(void* token) {
    const std::lock_guard lock(mutex_);
    if (CountsAsOpen(live_.extract(token).mapped().kind)) --openCount_;
    auto* signature = static_cast<HandleSignature*>(token);
    *signature = {};
    retired_.push_back(signature);
  }

  std::optional<Entry> Find(const void* token) {
    const std::lock_guard lock(mutex_);
    const auto found = live_.find(token);
    return found != live_.end() ? std::optional(found->second) : std::nullopt;
  }

  size_t openCount() {
    const std::lock_guard lock(mutex_);
    return openCount_;
  }

 private:
  // A closed handle's address rests while this many others are closed, so that a host's stale pointer does not come to
  // mean the next volume that it opens.
  static constexpr size_t kRestingCount = 4096;

  HandleSignature& NextSignature() {
    if (retired_.size() <= kRestingCount) return signatures_.emplace_back();
    HandleSignature& oldest = *retired_.front();
    retired_.pop_front();
    return oldest;
  }

  std::mutex mutex_;
  std::unordered_map<const void*, Entry> live_;
  std::deque<HandleSignature> signatures_;
  std::deque<HandleSignature*> retired_;
  size_t openCount_ = 0;
};

// A host may close its handles from its own static destructors, after the exit handlers of the library have run.
[[gnu::init_priority(101)]] Lasting<HandleTable> table;

}  // namespace

Handle::Handle(HandleKind kind, std::string label)
    : token_(table->Add({this, kind, std::make_shared<CsMutex>(std::move(label)), nullptr})) {}

Handle::Handle(HandleKind kind, const Handle& parent)
    : token_(table->Add({this, kind, table->Find(parent.token_).value().mutex, &parent})) {}

Handle::Handle(HandleKind kind, const void* owner) : token_(table->Add({this, kind, nullptr, owner})) {}

Handle::~Handle() { table->Remove(token_); }

ResultCode HandleLock::Acquire(Window window, const void* hostHandle, HandleKind kind, Handle*& handle) {
  const auto before = table->Find(hostHandle);
  if (!before || before->kind != kind || !before->mutex) return ResultCode::BadHandle;
  if (const CsResult waited = before->mutex->Wait(window); Failed(waited)) {
    return waited == CsResult::AlreadyHeld ? ResultCode::Busy : ResultCode::Internal;
  }
  mutex_ = before->mutex;

  const auto after = table->Find(hostHandle);
  if (!after || after->kind != kind || after->mutex != mutex_) {
    Release();
    return ResultCode::BadHandle;
  }
  handle = after->handle;
  return ResultCode::Ok;
}

void HandleLock::Release() {
  if (mutex_) std::exchange(mutex_, nullptr)->Release();
}

Handle* FindHandle(const void* hostHandle, HandleKind kind, const void* owner) {
  const auto entry = table->Find(hostHandle);
  return entry && entry->kind == kind && entry->owner == owner ? entry->handle : nullptr;
}

size_t OpenHandleCount() { return table->openCount(); }

}  // namespace ko
