/*
 * Builds the mutex and the event from standard C++ primitives, and adds flock on a file named
 * after the mutex when other processes must be kept out too. Wait takes the std::mutex first and
 * the file second, so at most one thread per CsMutex object waits for the file; Release goes the
 * opposite way. The window is ignored: nothing here dispatches messages.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "platform/message.h"

namespace ko {
namespace {

std::string LockFolder() {
  const char* directory = secure_getenv("KODEON_LOCK_DIR");
  // secure_getenv gives null in a set-user-ID program, which then gets the default folder, as it
  // does for an empty value.
  if (!directory || !*directory) directory = access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
  return directory;
}

std::string LockFilePath(const std::string& name) { return LockFolder() + "/" + name; }

// The directory is open to everyone: follow no link, block on no pipe, and ask only for reading, which is all that
// flock needs and all that another user's file allows.
int OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  constexpr mode_t kReadableByAll = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  // Another process may act between the two calls. If it creates the file first, O_EXCL fails with
  // EEXIST and the next round opens that file; if it removes the file, ENOENT leads to another try
  // at creating it.
  for (;;) {
    if (const int file = open(path.c_str(), kFlags); file >= 0 || errno != ENOENT) return file;
    if (const int file = open(path.c_str(), kFlags | O_CREAT | O_EXCL, kReadableByAll); file >= 0) {
      fchmod(file, kReadableByAll);  // whatever the umask
      return file;
    }
    if (errno != EEXIST) return -1;
  }
}

// The locked file, or -1 and errno. The system unlocks it when its holder dies.
int LockAmongProcesses(const std::string& name) {
  const int file = OpenLockFile(LockFilePath(name));
  if (file < 0) return -1;
  while (flock(file, LOCK_EX) != 0) {
    // A signal that interrupts the blocking flock is no failure, so the loop asks again. For other
    // errors the code is kept across close, which may overwrite the errno that the caller reads.
    if (const int error = errno; error != EINTR) {
      close(file);
      errno = error;
      return -1;
    }
  }
  return file;
}

}  // namespace

struct CsMutex::Native {
  Scope scope;
  std::mutex mutex;
  std::atomic<std::thread::id> holder;
  // -1 while no file is locked, which tells Release to skip the file.
  int lockFile = -1;
};

CsMutex::CsMutex(std::string name, Scope scope) : name_(std::move(name)), native_(new Native{scope}) {}
CsMutex::~CsMutex() = default;

CsResult CsMutex::Wait(Window /*window*/) {
  // Comes before the lock, because a thread that locks a std::mutex it already holds has undefined
  // behaviour. Reading holder without the mutex is enough, as a thread's id is stored here by that
  // thread itself.
  if (native_->holder == std::this_thread::get_id()) return CsResult::AlreadyHeld;
  std::unique_lock lock(native_->mutex);
  if (native_->scope == Scope::Machine && (native_->lockFile = LockAmongProcesses(name_)) < 0) {
    const int error = errno;
    lock.unlock();
    if (error == ENOENT || error == ENOTDIR) {
      MsgPrint(MsgSeverity::Error, MsgId::NoLockFolder, {LockFolder()});
      return CsResult::NoFolder;
    }
    MsgPrint(MsgSeverity::Error, MsgId::WaitFailed, {LockFilePath(name_), error});
    return CsResult::WaitFailed;
  }
  native_->holder = std::this_thread::get_id();
  // Detaches the guard without unlocking, so that the mutex stays held after the return until
  // Release unlocks it.
  lock.release();
  return CsResult::Ok;
}

void CsMutex::Release() {
  if (native_->holder != std::this_thread::get_id()) {
    MsgPrint(MsgSeverity::Warning, MsgId::ReleaseFailed, {name_, EPERM});
    return;
  }
  if (native_->lockFile >= 0) {
    // Closing alone would not do when the host has forked meanwhile.
    flock(native_->lockFile, LOCK_UN);
    close(std::exchange(native_->lockFile, -1));
  }
  // Must precede the unlock: afterwards it could wipe out the id that the next holder has just
  // stored.
  native_->holder = std::thread::id();
  native_->mutex.unlock();
}

struct CsEvent::Native {
  ResetMode mode;
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

CsEvent::CsEvent(ResetMode mode) : native_(new Native{mode}) {}
CsEvent::~CsEvent() = default;

CsResult CsEvent::Wait(Window /*window*/, uint32_t milliseconds) {
  std::unique_lock lock(native_->mutex);
  const auto isSet = [this] { return native_->set; };
  if (milliseconds == kWaitForever) {
    native_->changed.wait(lock, isSet);
  } else if (!native_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet)) {
    return CsResult::TimedOut;
  }
  // Still under the lock that saw the flag set, so of several waiters woken by notify_all one gets
  // through and the others find it cleared and wait on.
  if (native_->mode == ResetMode::Automatic) native_->set = false;
  return CsResult::Ok;
}

void CsEvent::Set() {
  const std::lock_guard lock(native_->mutex);
  native_->set = true;
  native_->changed.notify_all();
}

void CsEvent::Reset() {
  const std::lock_guard lock(native_->mutex);
  native_->set = false;
}

}  // namespace ko
