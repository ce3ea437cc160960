// Runs the real stackel binary as a child process for tests: its exit status, what it wrote
// on standard error, and its peak resident memory as the kernel counted it (wait4's rusage).
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace stackel::testing {

// The child is built as the tests are, so under the sanitizers it runs slower and keeps more
// memory (shadow, quarantine) than a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct ChildResult {
  int status = -1;  // the exit status, or 128 + the signal that ended the child
  bool signalled = false;
  std::string stderrText;
  long peakRssKb = 0;  // ru_maxrss

  // The lines written on standard error, without their line ends.
  std::vector<std::string> StderrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(stderrText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Runs `executable args...` with standard output thrown away and standard error kept in
// `stderrPath` (a file, so a chatty child can never block on a full pipe).
inline ChildResult RunChild(const std::string& executable, const std::vector<std::string>& args,
                            const std::string& stderrPath) {
  std::vector<std::string> argvStrings{executable};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  int spawnError = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) throw std::runtime_error("cannot start " + executable);

  int waitStatus = 0;
  rusage usage{};
  while (wait4(pid, &waitStatus, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + executable);
  }
  ChildResult result;
  if (WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    result.signalled = true;
    result.status = 128 + WTERMSIG(waitStatus);
  }
  result.peakRssKb = usage.ru_maxrss;
  std::ifstream err(stderrPath, std::ios::binary);
  std::stringstream text;
  text << err.rdbuf();
  result.stderrText = text.str();
  return result;
}

}  // namespace stackel::testing
