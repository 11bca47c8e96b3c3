/*
 * Turns a version number into flags, and serves clocks and sleep from the C++ standard library.
 */
#include "platform/os.h"

#include <chrono>
#include <thread>

namespace ko {

OsFlags OsFlagsOfVersion(uint32_t major, uint32_t minor, bool server) {
  using enum OsFlags;
  // Version 4 and below get a single flag; the server argument does not affect them.
  if (major <= 4) return major == 4 ? Nt4 : Nt3;

  const auto atLeast = [&](uint32_t a, uint32_t b) { return major > a || (major == a && minor >= b); };
  // The version flags add up: 6.1 sets Nt50, Nt51, Nt60 and Nt61, while 6.4 also gets Nt62 and
  // Newer.
  const bool known = (major == 5 && minor <= 2) || (major == 6 && minor <= 3) || (major == 10 && minor == 0);
  OsFlags flags = Nt50;
  SetFlag(flags, Nt51, atLeast(5, 1));
  SetFlag(flags, Nt60, atLeast(6, 0));
  SetFlag(flags, Nt61, atLeast(6, 1));
  SetFlag(flags, Nt62, atLeast(6, 2));
  SetFlag(flags, Server, server);
  SetFlag(flags, Newer, !known);
  return flags;
}

FileTime CsGetSystemTimeAsFileTime() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>;
  return kUnixEpoch + std::chrono::floor<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

uint64_t CsGetMilliseconds() {
  // The steady clock does not jump when the system time is set.
  return std::chrono::floor<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CsSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace ko
