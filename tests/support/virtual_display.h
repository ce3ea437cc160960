// What the tests of the real window share: a virtual X server with a window manager, the tools
// they run on it, the polling wait for what a running program shows (a hit on the babe in its
// trace among them), and a file read whole (the trace's queries are in trace_reader.h).
// Xvfb picks a free display number itself (-displayfd) and tells it through a pipe, so that
// test programs run side by side, and other users of the machine, never share a display.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/trace_reader.h"

namespace stackel::testing {

// The file's bytes, or nothing when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's first `size` bytes (all of it when shorter), for a wait on what a run writes
// first: a headless run writes its trace faster than a sanitizer build's ReadFile reads it on a
// busy machine, and such a read of the whole file ends only when the run does.
inline std::string ReadFileStart(const std::filesystem::path& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Waits for something a run shows when it is ready, looking every 50 ms; whether it came. The
// limits the tests give are generous, so that a busy machine (or a sanitizer build) does not
// fail a check; the promptness checks keep their own.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A running program's trace once it holds a hit on the babe, as read then, with the hit.
struct TraceWithHit {
  std::string trace;
  HitOnTheBabe hit;
};
inline std::optional<TraceWithHit> WaitForHitOnTheBabe(const std::filesystem::path& trace,
                                                       std::chrono::milliseconds timeout) {
  std::optional<TraceWithHit> found;
  WaitUntil(
      [&] {
        std::string written = ReadFile(trace);
        if (std::optional<HitOnTheBabe> hit = FindHitOnTheBabe(written)) found = TraceWithHit{written, *hit};
        return found.has_value();
      },
      timeout);
  return found;
}

// The first of the tools not found on PATH, or empty when all are there.
inline std::string MissingTool(std::initializer_list<const char*> tools) {
  const char* path = std::getenv("PATH");
  for (const char* tool : tools) {
    bool found = false;
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; !found && std::getline(dirs, dir, ':');) {
      found = access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0;
    }
    if (!found) return tool;
  }
  return "";
}

// Xvfb with one screen of width x height, and openbox on it (X11's full screen needs a window
// manager to honour the request); both end with the object.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height, std::filesystem::path work) : work_(std::move(work)) {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ =
        Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    // The first key xdotool sends moves the server's core keyboard from Xvfb's own device to
    // XTEST's, and the server tells every client that the keyboard's map changed. Openbox
    // answers by dropping all its key grabs and taking them again, one round trip at a time,
    // and a key that comes meanwhile goes to the focused window instead: an Alt+F4 then never
    // closes it. So a key is pressed before openbox starts, making that move with no one to
    // tell (xdotool's exit waits for the server to have taken it), and the server keeps its
    // state when that last client leaves (-noreset), where it would go back to its own device.
    Tool({"xdotool", "key", "shift"});
    openbox_ = Spawn({"openbox"}, {"DISPLAY=" + name_});
    WaitUntil(
        [&] {
          return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        },
        std::chrono::seconds(15));
  }
  ~VirtualDisplay() {
    for (pid_t pid : {openbox_, xvfb_}) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        WaitExit(pid, std::chrono::seconds(3));
      }
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when Xvfb did not start.
  const std::string& Name() const { return name_; }

  // Runs a tool (xdotool, xprop, import) on the display: what it printed, or nothing when it
  // failed or took longer than 30 s.
  std::string Tool(const std::vector<std::string>& args) const {
    const std::filesystem::path out = work_ / "tool.out";
    const pid_t pid = Spawn(args, {"DISPLAY=" + name_}, out.string());
    if (pid < 0 || WaitExit(pid, std::chrono::seconds(30)) != 0) return "";
    return ReadFile(out);
  }

 private:
  std::filesystem::path work_;
  std::string name_;
  pid_t xvfb_ = -1, openbox_ = -1;
};

}  // namespace stackel::testing
