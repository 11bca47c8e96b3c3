/*
 * Checks on POSIX systems that the user's settings file wins over the program's and is completed
 * in place. XDG_CONFIG_HOME points into a temporary folder, so the real settings stay untouched.
 */
#include "runtime/settings.h"

#include <gmock/gmock.h>

#include "support/environment.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::HasSubstr;

TEST(Settings, ComeFromTheUsersFileThenTheProgramsAndAreWrittenBack) {
  const TempDir dir;
  const ScopedEnvironment configuration("XDG_CONFIG_HOME", dir.path());
  // Section and key match in any case, blanks are skipped and 0x1 is read as hexadecimal; yes is
  // no number and becomes 0.
  const std::string stored =
      dir.Write("orvel-kodeon/settings.ini", "; mine\n[logging]\n keeplogfile = 0x1\nLogFileInUtf8=yes\n");
  dir.Write("host.ini", "[Logging]\r\nKeepLogFile=0\r\n[Parameters]\r\nSpeedFiltering=7\r\n");

  const Settings settings = ReadSettings(dir.Host("host.ini"), false);
  EXPECT_TRUE(settings.keepLogFile && settings.speedFiltering && settings.reportFinalisation &&
              !settings.logFileInUtf8);
  for (const char* line :
       {"; mine\n", "\nLogFileInUtf8=0\n", "\nReportFinalisation=1\n", "[Parameters]\nSpeedFiltering=7\n"}) {
    EXPECT_THAT(ReadFileText(stored), HasSubstr(line));
  }
}

}  // namespace
}  // namespace ko::test
