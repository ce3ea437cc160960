// Runs programs as child processes for tests: the stackel binary itself, with its exit
// status, what it wrote on standard error and its peak resident memory as the kernel counted
// it (wait4's rusage), and the helper programs of the desktop tests, started and waited for
// with a timeout.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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

// Starts `args[0]` (looked up on PATH when it names no folder) with the given arguments and
// this process's environment, `extraEnv` ("NAME=value") taking precedence. Standard output
// goes to `stdoutPath`, standard error to `stderrPath` or, when that is empty, beside the
// output. Files, so that a chatty child can never block on a full pipe. Gives the child's
// pid, or -1 when it could not be started.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                   const std::string& stdoutPath = "/dev/null", const std::string& stderrPath = "") {
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<std::string> argCopy(args);
  auto argv = pointers(argCopy);
  auto envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (stderrPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The status a wait gave: the exit status, or 128 + the signal that ended the child.
inline int ExitStatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Whether a child started by Spawn has not ended yet; it is left unreaped for WaitExit.
inline bool StillRunning(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// The exit status of a child started by Spawn, or nothing when it was still running at the
// timeout (it is killed then, so no test leaves it behind).
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return ExitStatusOf(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// The exit status of a child that writes `file` as it runs (its trace), waited for as long as
// the file keeps growing: a loaded machine draws the flips more slowly, a run that hangs stops
// writing. Nothing when it wrote nothing for `stall` (it is killed then).
inline std::optional<int> WaitExitWhileWriting(pid_t pid, const std::filesystem::path& file,
                                               std::chrono::milliseconds stall) {
  std::error_code error;
  std::uintmax_t written = std::filesystem::file_size(file, error);
  auto lastGrowth = std::chrono::steady_clock::now();
  int status = 0;
  while (std::chrono::steady_clock::now() - lastGrowth < stall) {
    if (waitpid(pid, &status, WNOHANG) == pid) return ExitStatusOf(status);
    const std::uintmax_t now = std::filesystem::file_size(file, error);
    if (!error && now != written) {
      written = now;
      lastGrowth = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// Waits for a child to end: its status, its peak memory, and what it wrote to stderrPath.
inline ChildResult WaitChild(pid_t pid, const std::string& stderrPath) {
  int waitStatus = 0;
  rusage usage{};
  while (wait4(pid, &waitStatus, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for the child " + std::to_string(pid));
  }
  ChildResult result;
  result.signalled = WIFSIGNALED(waitStatus);
  result.status = ExitStatusOf(waitStatus);
  result.peakRssKb = usage.ru_maxrss;
  std::ifstream err(stderrPath, std::ios::binary);
  std::stringstream text;
  text << err.rdbuf();
  result.stderrText = text.str();
  return result;
}

// Runs `executable args...` to its end with standard output thrown away and standard error
// kept in `stderrPath`.
inline ChildResult RunChild(const std::string& executable, const std::vector<std::string>& args,
                            const std::string& stderrPath) {
  std::vector<std::string> argv{executable};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = Spawn(argv, {}, "/dev/null", stderrPath);
  if (pid < 0) throw std::runtime_error("cannot start " + executable);
  return WaitChild(pid, stderrPath);
}

}  // namespace stackel::testing
