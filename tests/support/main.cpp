// The start of every test program: the library is linked in, so it is attached by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/library.h"
#include "support/environment.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);

  // Keep off the machine's lock and the user's settings, and out of the way of tests that run beside this one.
  const ko::test::TempDir home;
  ko::test::SetEnvironment("KODEON_LOCK_DIR", home.path());
  ko::test::SetEnvironment("XDG_CONFIG_HOME", home.path());

  if (!ko::AttachLibrary()) return EXIT_FAILURE;
  const int result = RUN_ALL_TESTS();
  ko::DetachLibrary();
  return result;
}
