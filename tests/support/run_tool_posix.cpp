/*
 * Spawns a program, waits for it and hands back its exit code and what it printed. Standard output
 * and error go to files in a temporary directory, which are read back after the program has ended.
 * RunTool adds only the check of the exit code.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/environment.h"
#include "support/temp_dir.h"

namespace ko::test {

ToolRun TryTool(const std::vector<std::string>& command, const std::string& directory) {
  SetEnvironment("LC_ALL", "C.UTF-8");
  const TempDir output;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // With files there is no pipe that could fill up and block the program while this side sits in
  // waitpid.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (output / "out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output / "err").c_str(), O_WRONLY | O_CREAT, 0600);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  std::vector<char*> arguments;
  // The pointers borrow from `command`, which outlives the call; the null behind them ends the
  // list.
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  pid_t child = 0;
  const int error = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error != 0 || waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot run " << command[0] << "; scripts/test installs it";
    return {};
  }
  // Signal 9 gives 128 + 9 = 137.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFileText(output / "out"),
          ReadFileText(output / "err")};
}

ToolRun RunTool(const std::vector<std::string>& command, const std::string& directory) {
  ToolRun run = TryTool(command, directory);
  EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(command) << "\n"
                             << run.out.substr(0, 2000) << run.err.substr(0, 2000);
  return run;
}

}  // namespace ko::test
