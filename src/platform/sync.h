// Mutexes, events and threads whose waits keep the caller's window alive: given a window, they dispatch the thread's
// messages while they wait. The time-out then applies to each stretch between two messages.
//
// Locks that are only held for a moment are plain std::mutex. A system object that cannot be made is std::bad_alloc.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/os.h"

namespace ko {

inline constexpr uint32_t kWaitForever = UINT32_MAX;

// Whether the helpers that only work ahead of or behind their caller (reading, listing, naming, sorting and writing)
// start threads; without them the caller does their work, as where no thread can start, and the thread that reads a
// recording back for verification reads only while its caller waits for it. The fuzz build goes without, so that what
// a run does depends on its input alone and not on how the threads happen to take turns.
#ifdef KODEON_NO_HELPER_THREADS
inline constexpr bool kHelperThreads = false;
#else
inline constexpr bool kHelperThreads = true;
#endif

class CsMutex {
 public:
  enum class Scope { Process, Machine };

  // The name labels messages and, with Scope::Machine, identifies the mutex among all processes.
  explicit CsMutex(std::string name, Scope scope = Scope::Process);
  ~CsMutex();

  // AlreadyHeld when this thread holds it; NoFolder, after a message that names it, when a machine's mutex has no
  // folder for its lock file. A mutex whose holder died is taken over.
  CsResult Wait(Window window);
  void Release();

 private:
  struct Native;
  std::string name_;
  std::unique_ptr<Native> native_;
};

class CsEvent {
 public:
  // An automatic event lets one wait through and clears itself.
  enum class ResetMode { Automatic, Manual };

  explicit CsEvent(ResetMode mode = ResetMode::Automatic);
  ~CsEvent();

  CsResult Wait(Window window, uint32_t milliseconds = kWaitForever);
  void Set();
  void Reset();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

class CsThread {
 public:
  ~CsThread() { Join(nullptr); }

  // The function must not throw.
  CsResult Start(std::function<void()> function);
  // Until the function has returned.
  CsResult Wait(Window window, uint32_t milliseconds);
  // Waits for the end however long it takes, and complains after a minute. A thread is never killed: it would leave
  // locks held and buffers in use.
  void Join(Window window);

 private:
  CsEvent finished_{CsEvent::ResetMode::Manual};
  std::thread thread_;
};

}  // namespace ko
