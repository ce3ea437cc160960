// The ground around the program, through the real binary: outputs that cannot be written end
// the run with status 1 and one line and leave no cut file under their name; paths that are
// not plain files, and files larger than any the program uses, are refused without a wait;
// the close signals end a headless run through its shutdown; memory stays bounded whatever
// the files declare; any bytes in a path keep stderr to one line and the trace valid JSON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "platform/base/failure.h"
#include "platform/formats/bmp.h"
#include "platform/formats/wav.h"
#include "support/child_process.h"
#include "support/fixture_assets.h"
#include "support/png_reader.h"
#include "support/trace_reader.h"

namespace stackel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Whatever a case does, a child that hangs is killed by this alarm and fails the case.
constexpr unsigned kChildAlarmSeconds = 60;
// The bound no input may push a plain build's run past.
constexpr long kMemoryBoundKb = 100 * 1024;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the binary as RunChild does, with `prepare` run in the child before the program
// starts (limits, signal dispositions, closed descriptors). Standard output goes to stdoutFd
// when given, else to /dev/null. `started` is called with the child's id while it runs.
ChildResult RunPrepared(const std::vector<std::string>& args, const std::string& stderrPath,
                        const std::function<void()>& prepare, int stdoutFd = -1,
                        const std::function<void(pid_t)>& started = {}) {
  std::vector<std::string> argvStrings{STACKEL_EXECUTABLE};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = stdoutFd >= 0 ? stdoutFd : open("/dev/null", O_WRONLY);
    int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    alarm(kChildAlarmSeconds);
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (started) started(pid);
  return WaitChild(pid, stderrPath);
}

void LimitFileSize(rlim_t bytes) {
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A folder of the generated pictures and sounds that a case may change, and runs over it.
class Workspace : public AssetCopy {
 public:
  // A headless run over the folder with a fixed seed and, unless it is given its own, a trace.
  ChildResult Run(std::vector<std::string> args, const std::function<void()>& prepare = {}, int stdoutFd = -1,
                  const std::function<void(pid_t)>& started = {}) const {
    std::vector<std::string> all = {"--headless", "--seed", "7", "--assets", Folder()};
    if (std::find(args.begin(), args.end(), "--trace") == args.end())
      all.insert(all.end(), {"--trace", Trace()});
    all.insert(all.end(), args.begin(), args.end());
    return RunPrepared(all, File("stderr.txt"), prepare, stdoutFd, started);
  }
};

// Every line of a trace: a whole record, and valid JSON in its strings (UTF-8 throughout, no
// raw control characters, only the escapes JSON knows).
void ExpectWholeValidRecords(const std::string& text, const std::string& what) {
  ASSERT_TRUE(text.empty() || text.back() == '\n') << what << ": the last record is cut";
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\n') {
      std::string line = text.substr(lineStart, at - lineStart);
      ASSERT_TRUE(line.starts_with("{\"op\":\"") && line.ends_with("}")) << what << ": " << line;
      lineStart = ++at;
      continue;
    }
    ASSERT_GE(byte, 0x20) << what << ": a raw control character at byte " << at;
    if (byte == '\\') {
      const char next = text[at + 1];
      ASSERT_NE(std::string("\"\\/bfnrtu").find(next), std::string::npos) << what << ": bad escape at " << at;
      at += next == 'u' ? 6 : 2;
      continue;
    }
    int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    ASSERT_GT(length, 0) << what << ": a byte that is not UTF-8 at " << at;
    for (int i = 1; i < length; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(text[at + i]) & 0xC0, 0x80) << what << ": cut UTF-8 at " << at;
    }
    at += static_cast<std::size_t>(length);
  }
}

std::string LastLine(const std::string& text) {
  if (text.size() < 2) return "";
  std::size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1, text.size() - (start + 1) - 1);
}

std::string Describe(const ChildResult& run) {
  std::string first = run.StderrLines().empty() ? "" : run.StderrLines().front();
  return "status " + std::to_string(run.status) + ", " + std::to_string(run.peakRssKb / 1024) + " MB, '" +
         first + "'";
}

// A failed run's report: one line on standard error that holds each of the given pieces.
void ExpectOneLine(const ChildResult& run, const std::vector<std::string>& pieces, const std::string& what) {
  EXPECT_FALSE(run.signalled) << what << ": killed by a signal";
  EXPECT_EQ(run.status, 1) << what << ": " << run.stderrText;
  ASSERT_EQ(run.StderrLines().size(), 1u) << what << ":\n" << run.stderrText;
  for (const auto& piece : pieces) {
    EXPECT_NE(run.stderrText.find(piece), std::string::npos) << what << ": '" << piece << "' missing";
  }
}

// --- Outputs that cannot be written ---

struct OutputCase {
  std::string what;
  std::function<std::vector<std::string>(const Workspace&)> args;
  std::vector<std::string> reason;  // pieces of the one line
  std::function<void()> prepare = {};
  std::string finishedFile = {};  // a file name in the workspace that must not appear, nor its partial
};

TEST(FailedOutput, EndsWithStatusOneAndOneLineAndLeavesNoCutFile) {
  const auto shot = [](const std::string& target) {
    return [target](const Workspace& w) {
      // A file-size limit would cut the trace first: it goes to a device, which has none.
      return std::vector<std::string>{"--frames",     "20",
                                      "--trace",      "/dev/null",
                                      "--screenshot", "10:" + (target.empty() ? w.File("shot.png") : target)};
    };
  };
  const auto audio = [](const std::string& target, int frames = 20) {
    return [target, frames](const Workspace& w) {
      return std::vector<std::string>{"--frames",    std::to_string(frames),
                                      "--trace",     "/dev/null",
                                      "--audio-out", target.empty() ? w.File("sound.wav") : target};
    };
  };
  const auto capture = [](const std::string& target) {
    return [target](const Workspace& w) {
      return std::vector<std::string>{"--frames",  "20",
                                      "--trace",   "/dev/null",
                                      "--capture", "10:" + (target.empty() ? w.File("capture") : target)};
    };
  };
  const std::vector<OutputCase> cases = {
      {"trace on a full disk",
       [](const Workspace&) {
         return std::vector<std::string>{"--frames", "20", "--trace", "/dev/full"};
       },
       {"/dev/full", "No space left on device"}},
      {"trace in a missing folder",
       [](const Workspace& w) {
         return std::vector<std::string>{"--frames", "20", "--trace", w.File("no/t.jsonl")};
       },
       {"no/t.jsonl", "No such file or directory"}},
      {"trace onto a directory",
       [](const Workspace& w) {
         return std::vector<std::string>{"--frames", "20", "--trace", w.Folder()};
       },
       {"Is a directory"}},
      {"screenshot on a full disk", shot("/dev/full"), {"/dev/full", "No space left on device"}},
      {"screenshot in a missing folder",
       shot("/nonexistent-folder/shot.png"),
       {"/nonexistent-folder/shot.png"}},
      {"screenshot onto a directory", shot("/tmp"), {"/tmp", "Is a directory"}},
      {"screenshot past the file-size limit",
       shot(""),
       {"shot.png", "File too large"},
       [] { LimitFileSize(16 * 1024); },
       "shot.png"},
      {"sound on a full disk", audio("/dev/full"), {"/dev/full", "No space left on device"}},
      {"sound in a missing folder", audio("/nonexistent-folder/sound.wav"), {"No such file or directory"}},
      {"sound onto a directory", audio("/tmp"), {"/tmp", "Is a directory"}},
      {"sound past the file-size limit",
       audio("", 600),
       {"sound.wav", "File too large"},
       [] { LimitFileSize(256 * 1024); },
       "sound.wav"},
      {"capture in a missing folder",
       capture("/nonexistent-folder/capture"),
       {"/nonexistent-folder/capture"}},
      {"capture onto a file", capture("/etc/passwd"), {"/etc/passwd", "Not a directory"}},
      // The folder it made goes again with the pictures written before the one that failed.
      {"capture past the file-size limit",
       capture(""),
       {"capture/", "File too large"},
       [] { LimitFileSize(64 * 1024); },
       "capture"},
  };
  Workspace w;
  for (const auto& c : cases) {
    const std::vector<std::string> args = c.args(w);
    const ChildResult run = w.Run(args, c.prepare);
    std::cout << "[case] " << c.what << ": " << Describe(run) << std::endl;
    ExpectOneLine(run, c.reason, c.what);
    if (!c.finishedFile.empty()) {
      EXPECT_FALSE(fs::exists(w.File(c.finishedFile))) << c.what << ": a cut file under its name";
      EXPECT_FALSE(fs::exists(w.File(c.finishedFile + ".partial"))) << c.what << ": the partial file stayed";
    }
    // The run still ends through the shutdown: its trace ends with the End record.
    if (std::find(args.begin(), args.end(), "--trace") == args.end()) {
      EXPECT_EQ(LastLine(ReadText(w.Trace())), R"({"op":"End","code":1})") << c.what;
    }
  }
}

// A capture that fails takes away what it wrote, and only that: the files of the folder it had
// not yet replaced (a listing or a picture of an earlier capture, the folder in the way) stay
// as they were.
TEST(FailedOutput, ACaptureThatFailsLeavesTheFilesItHadNotReplaced) {
  struct Case {
    std::string what;
    std::string blocked;  // a folder at the name of a file the capture writes
    std::vector<std::string> gone;
  };
  const std::vector<Case> cases = {
      {"at its second picture", "02.png.partial", {"01.png"}},
      {"at its listing", "calls.json.partial", {"01.png", "02.png", "13.png"}},
  };
  for (const Case& c : cases) {
    Workspace w;
    const fs::path dir = w.File("capture");
    fs::create_directories(dir / c.blocked);
    for (const char* name : {"02.png", "calls.json", "notes.txt"}) {
      std::ofstream(dir / name) << "the user's " << name;
    }
    const ChildResult run = w.Run({"--frames", "20", "--capture", "10:" + dir.string()});
    std::cout << "[case] " << c.what << ": " << Describe(run) << std::endl;
    ExpectOneLine(run, {c.blocked.substr(0, c.blocked.size() - 8), "Is a directory"}, c.what);
    EXPECT_TRUE(fs::is_directory(dir / c.blocked)) << c.what;
    for (const char* name : {"02.png", "calls.json", "notes.txt"}) {
      const bool replaced = std::string(name) == "02.png" && c.blocked == "calls.json.partial";
      if (replaced) {
        EXPECT_FALSE(fs::exists(dir / name)) << c.what << ": " << name;
      } else {
        EXPECT_EQ(ReadText((dir / name).string()), std::string("the user's ") + name) << c.what;
      }
    }
    for (const std::string& name : c.gone) EXPECT_FALSE(fs::exists(dir / name)) << c.what << ": " << name;
  }
}

TEST(FailedOutput, ATraceCutByTheFileSizeLimitKeepsOnlyWholeRecords) {
  Workspace w;
  const ChildResult run = w.Run({"--frames", "300"}, [] { LimitFileSize(100 * 1000 + 17); });
  ExpectOneLine(run, {"trace.jsonl", "File too large"}, "the size limit");
  const std::string trace = ReadText(w.Trace());
  EXPECT_GT(trace.size(), 50'000u);
  ExpectWholeValidRecords(trace, "the size limit");
}

// The trace, or the help, into a pipe whose reader goes away after the first bytes.
TEST(FailedOutput, AClosedPipeIsAWriteErrorWhetherSigpipeIsIgnoredOrNot) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    bool ignoreSigpipe;
  };
  const std::vector<Case> cases = {
      {"trace, SIGPIPE ignored", {"--frames", "3000", "--trace", "/dev/stdout"}, true},
      {"trace, SIGPIPE by default", {"--frames", "3000", "--trace", "/dev/stdout"}, false},
  };
  Workspace w;
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const ChildResult run = w.Run(
        c.args,
        [&] {
          close(fds[0]);
          std::signal(SIGPIPE, c.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        },
        fds[1],
        [&](pid_t) {
          close(fds[1]);
          char first[16];
          EXPECT_GT(read(fds[0], first, sizeof first), 0) << c.what;
          close(fds[0]);
        });
    std::cout << "[case] " << c.what << ": " << Describe(run) << std::endl;
    ExpectOneLine(run, {"/dev/stdout", "Broken pipe"}, c.what);
  }
}

TEST(FailedOutput, HelpOrVersionThatCannotBeWrittenIsStatusOne) {
  TempDir dir;
  for (const std::string option : {"--help", "--version"}) {
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const ChildResult run = RunPrepared({option}, dir.File("stderr.txt"), {}, full);
    close(full);
    ExpectOneLine(run, {"standard output", "No space left on device"}, option);
  }
}

// --- Outputs that would be dropped ---

// An output the run could never write, or one that another would replace, is refused before
// anything starts: status 2, one line, no file. Names that only look alike still run.
TEST(DroppedOutput, IsRefusedWithStatusTwoAndOneLineBeforeAnyFileIsMade) {
  struct Case {
    std::string what;
    std::function<std::vector<std::string>(const Workspace&)> args;
    std::string line;  // the whole line on standard error; empty for a run that goes ahead
  };
  const auto at = [](const Workspace& w, const std::string& name) { return w.File(name); };
  const std::vector<Case> cases = {
      {"a recording past the last flip",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",      "--record", "5-20:" + at(w, "x.webp"),
                                         "--trace",  at(w, "t")};
       },
       "stackel: --record up to flip 20 goes past the last flip, 10 (--frames)"},
      {"two recordings",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",
                                         "--record", "1-2:" + at(w, "a.webp"),
                                         "--record", "3-4:" + at(w, "b.webp"),
                                         "--trace",  at(w, "t")};
       },
       "stackel: --record is given once: one recording a run"},
      {"the trace and the sound, one spelt with ./",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",          "--trace",
                                         at(w, "x"), "--audio-out", at(w, "./x")};
       },
       "stackel: --trace {x} and --audio-out {./x} name the same file ({x}); each output needs its own"},
      {"the recording and the trace",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",          "10",      "--record",
                                         "1-2:" + at(w, "x"), "--trace", at(w, "x")};
       },
       "stackel: --trace {x} and --record {x} name the same file ({x}); each output needs its own"},
      {"two screenshots, one spelt with .//",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",     "10",
                                         "--screenshot", "1:" + at(w, "s.png"),
                                         "--screenshot", "2:" + at(w, ".//s.png"),
                                         "--trace",      at(w, "t")};
       },
       "stackel: --screenshot {s.png} and --screenshot {.//s.png} name the same file ({s.png}); each output "
       "needs its own"},
      {"the trace on the file a screenshot is written to first",
       [&](const Workspace& w) {
         return std::vector<std::string>{
             "--frames", "10", "--screenshot", "1:" + at(w, "s.png"), "--trace", at(w, "s.png.partial")};
       },
       "stackel: --trace {s.png.partial} and --screenshot {s.png} name the same file ({s.png.partial}); each "
       "output needs its own"},
      // Every name the capture may write in its folder, whole or partial, is the capture's.
      {"the trace on the capture's listing",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",        "10",      "--capture",
                                         "5:" + at(w, "c"), "--trace", at(w, "c/calls.json")};
       },
       "stackel: --trace {c/calls.json} and --capture {c} name the same file ({c/calls.json}); each output "
       "needs its own"},
      {"the trace on a picture the capture writes first",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",        "10",      "--capture",
                                         "5:" + at(w, "c"), "--trace", at(w, "c/09.png.partial")};
       },
       "stackel: --trace {c/09.png.partial} and --capture {c} name the same file ({c/09.png.partial}); each "
       "output needs its own"},
      {"the sound on a capture's picture",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",       "--capture",   "5:" + at(w, "c"),
                                         "--trace",  at(w, "t"), "--audio-out", at(w, "c/01.png")};
       },
       "stackel: --audio-out {c/01.png} and --capture {c} name the same file ({c/01.png}); each output needs "
       "its own"},
      {"a screenshot on a capture's picture, the folder spelt with ./",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",     "10",
                                         "--capture",    "5:" + at(w, "./c/"),
                                         "--screenshot", "3:" + at(w, "c/03.png"),
                                         "--trace",      at(w, "t")};
       },
       "stackel: --screenshot {c/03.png} and --capture {./c/} name the same file ({c/03.png}); each output "
       "needs its own"},
      {"the recording on the capture's listing",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",       "--capture", "5:" + at(w, "c"),
                                         "--trace",  at(w, "t"), "--record",  "1-2:" + at(w, "c/calls.json")};
       },
       "stackel: --record {c/calls.json} and --capture {c} name the same file ({c/calls.json}); each output "
       "needs its own"},
      {"a screenshot in the capture's folder under a name of its own",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames",        "10",           "--capture",
                                         "5:" + at(w, "c"), "--screenshot", "7:" + at(w, "c/1.png"),
                                         "--trace",         at(w, "t")};
       },
       ""},
      {"the sound beside the trace's name",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",          "--trace",
                                         at(w, "t"), "--audio-out", at(w, "t.partial")};
       },
       ""},
      {"a recording up to the last flip",
       [&](const Workspace& w) {
         return std::vector<std::string>{"--frames", "10",      "--record", "5-10:" + at(w, "x.webp"),
                                         "--trace",  at(w, "t")};
       },
       ""},
  };
  for (const auto& c : cases) {
    Workspace w;
    const std::vector<std::string> args = c.args(w);
    const ChildResult run = w.Run(args);
    std::cout << "[case] " << c.what << ": " << Describe(run) << std::endl;
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(fs::path(w.File("stderr.txt")).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name != "assets" && name != "stderr.txt") made.push_back(name);
    }
    if (c.line.empty()) {
      EXPECT_EQ(run.status, 0) << c.what << ": " << run.stderrText;
      EXPECT_FALSE(made.empty()) << c.what;
      continue;
    }
    // {name} in the expected line stands for the file in the workspace.
    std::string line = c.line;
    for (std::size_t open = line.find('{'); open != std::string::npos; open = line.find('{', open)) {
      const std::size_t close = line.find('}', open);
      const std::string file = at(w, line.substr(open + 1, close - open - 1));
      line.replace(open, close - open + 1, file);
      open += file.size();
    }
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_EQ(run.StderrLines(), std::vector<std::string>{line}) << c.what;
    EXPECT_EQ(made, std::vector<std::string>{}) << c.what;
  }
}

// --- Files the run writes whole ---

struct WavSizes {
  std::uint64_t file = 0, riff = 0, data = 0;
};

WavSizes SizesOf(const std::string& path) {
  const std::string bytes = ReadText(path);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
  };
  if (bytes.size() < 44) return {bytes.size(), 0, 0};
  return {bytes.size(), u32(4), u32(40)};
}

void ExpectWholeWav(const std::string& path, const std::string& what) {
  ASSERT_TRUE(fs::exists(path)) << what << ": no sound file";
  EXPECT_FALSE(fs::exists(path + ".partial")) << what;
  const WavSizes sizes = SizesOf(path);
  EXPECT_GT(sizes.data, 0u) << what;
  EXPECT_EQ(sizes.riff, sizes.file - 8) << what;
  EXPECT_EQ(sizes.data, sizes.file - 44) << what;
}

// Waits until the trace has come to the flip, or 30 s.
void WaitForFlip(const std::string& trace, int flip) {
  const std::string record = "\"op\":\"Flip\",\"flags\":1,\"n\":" + std::to_string(flip) + "}";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (ReadText(trace).find(record) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
}

// Waits until the child waits in the open of a FIFO for its reader, as far as the kernel
// tells (its wait channel), or a moment where it does not tell.
void WaitForFifoOpen(pid_t pid) {
  const std::string channel = "/proc/" + std::to_string(pid) + "/wchan";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (ReadText(channel) != "wait_for_partner" && std::chrono::steady_clock::now() < deadline) {
    if (ReadText(channel) == "0") {
      std::this_thread::sleep_for(500ms);
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// A close signal ends a headless run through its shutdown with status 0 and whole files in
// every phase: running, paused with thousands of keys still to come at the pause's flip, and
// while an output waits for its FIFO's reader (that output is then given up, untouched).
struct CloseCase {
  std::string what;
  std::function<std::vector<std::string>(const Workspace&)> args;
  std::function<void(const Workspace&, pid_t)> wait;
  bool traced = true;  // the trace goes to a file and ends with the End record
  bool sound = true;   // the sound goes to a file, which must be whole
};

TEST(CloseSignal, EndsAHeadlessRunThroughTheShutdownWithTheFilesWhole) {
  // Ten million flips would take hours: only the signal ends these runs.
  const std::vector<std::string> endless = {"--frames", "10000000"};
  auto withSound = [endless](std::vector<std::string> more) {
    return [endless, more](const Workspace& w) {
      std::vector<std::string> all = endless;
      all.insert(all.end(), {"--audio-out", w.File("sound.wav")});
      all.insert(all.end(), more.begin(), more.end());
      return all;
    };
  };
  std::vector<std::string> paused = {"--key", "1300:112"};
  for (int i = 0; i < 20000; ++i) paused.insert(paused.end(), {"--key", "1300:110"});
  const std::vector<CloseCase> cases = {
      {"running", withSound({}), [](const Workspace& w, pid_t) { WaitForFlip(w.Trace(), 100); }},
      {"paused, 20000 keys at the pause's flip", withSound(paused),
       [](const Workspace& w, pid_t) { WaitForFlip(w.Trace(), 1350); }},
      {"the trace waiting for its FIFO's reader",
       [endless](const Workspace& w) {
         std::vector<std::string> all = endless;
         all.insert(all.end(), {"--trace", w.File("trace.fifo")});
         return all;
       },
       [](const Workspace&, pid_t pid) { WaitForFifoOpen(pid); }, false, false},
      {"the sound waiting for its FIFO's reader",
       [endless](const Workspace& w) {
         std::vector<std::string> all = endless;
         all.insert(all.end(), {"--audio-out", w.File("sound.fifo")});
         return all;
       },
       [](const Workspace&, pid_t pid) { WaitForFifoOpen(pid); }, true, false},
  };
  Workspace w;
  for (const std::string fifo : {"trace.fifo", "sound.fifo"})
    ASSERT_EQ(mkfifo(w.File(fifo).c_str(), 0644), 0);
  for (const auto& c : cases) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string what = c.what + ", signal " + strsignal(signal);
      const std::string wav = w.File("sound.wav");
      fs::remove(wav);
      fs::remove(w.Trace());  // the last run's flips would answer the wait at once
      const ChildResult run = w.Run(c.args(w), {}, -1, [&](pid_t pid) {
        c.wait(w, pid);
        kill(pid, signal);
      });
      std::cout << "[case] " << what << ": " << Describe(run) << std::endl;
      EXPECT_FALSE(run.signalled) << what;
      EXPECT_EQ(run.status, 0) << what << ": " << run.stderrText;
      EXPECT_EQ(run.stderrText, "") << what;
      if (c.traced) {
        const std::string trace = ReadText(w.Trace());
        ExpectWholeValidRecords(trace, what);
        EXPECT_EQ(LastLine(trace), R"({"op":"End","code":0})") << what;
        EXPECT_NE(trace.find("\"op\":\"RestoreDisplayMode\""), std::string::npos) << what;
      }
      if (c.sound) ExpectWholeWav(wav, what);
      for (const std::string fifo : {"trace.fifo", "sound.fifo"}) {
        struct stat info {};
        EXPECT_TRUE(stat(w.File(fifo).c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) << what << ": " << fifo;
        EXPECT_FALSE(fs::exists(w.File(fifo + ".partial"))) << what;
      }
    }
  }
}

// One WAV file describes at most 4 GiB of samples; the recorder stops there with a whole file.
TEST(SoundRecording, ARecordingPastTheLimitStopsWithTheFileWholeUpToIt) {
  TempDir dir;
  const std::string path = dir.File("long.wav");
  const std::vector<std::int16_t> second(2 * 44100, 1000);
  WavRecorder recorder(path, 44100, 3 * second.size() * 2 + 2);
  for (int i = 0; i < 3; ++i) recorder.Append(second.data(), 44100);
  try {
    recorder.Append(second.data(), 44100);
    FAIL() << "recorded past the limit";
  } catch (const Failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("long.wav"), std::string::npos) << failure.what();
    EXPECT_NE(std::string(failure.what()).find("whole up to there"), std::string::npos) << failure.what();
  }
  EXPECT_FALSE(fs::exists(path)) << "the file took its name before it was whole";
  recorder.Finish();
  ExpectWholeWav(path, "the long recording");
  EXPECT_EQ(SizesOf(path).data, 3 * second.size() * 2);
  EXPECT_EQ(LoadWavFile(path).samples.size(), 3 * second.size());
}

// --- Paths that are not plain files, and files too large to use ---

struct PathCase {
  std::string what;
  std::function<void(const std::string& path)> make;
  std::string reason;
};

TEST(NotAPlainFile, EndsCleanlyWithoutWaitingForAPictureOrASound) {
  const std::vector<PathCase> cases = {
      {"a directory", [](const std::string& p) { fs::create_directory(p); }, "directory"},
      {"a FIFO with no writer", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "plain file"},
      {"the zero device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "plain file"},
      {"a missing file", [](const std::string&) {}, "No such file"},
      {"800 MB, mostly a hole",
       [](const std::string& p) {
         fs::copy_file(Workspace::Generated(fs::path(p).filename().string()), p);
         fs::resize_file(p, 800ull * 1024 * 1024);
       },
       "bytes, more than the"},
  };
  Workspace w;
  for (const std::string name : {"sign.bmp", "sound3.wav", "splash.bmp"}) {
    for (const auto& c : cases) {
      const std::string what = name + " as " + c.what;
      fs::remove(w.Asset(name));
      c.make(w.Asset(name));
      const auto began = std::chrono::steady_clock::now();
      const ChildResult run = w.Run({"--frames", "1300"});
      const auto took = std::chrono::steady_clock::now() - began;
      std::cout << "[case] " << what << ": " << Describe(run) << std::endl;
      fs::remove_all(w.Asset(name));
      fs::copy_file(Workspace::Generated(name), w.Asset(name));
      ExpectOneLine(run, {name, c.reason}, what);
      EXPECT_LT(took, 20s) << what;
      const auto trace = ReadTrace(w.Trace());
      ASSERT_FALSE(trace.empty()) << what;
      EXPECT_EQ(trace.back().line(), R"({"op":"End","code":1})") << what;
      EXPECT_TRUE(std::any_of(trace.begin(), trace.end(),
                              [](const auto& r) { return r.op() == "RestoreDisplayMode"; }))
          << what << ": the display was not given back";
      if (!kSanitized) {
        EXPECT_LT(run.peakRssKb, kMemoryBoundKb) << what;
      }
    }
  }
}

// --- Memory ---

Bytes SoundOfBytes(std::uint64_t fileBytes, std::uint32_t rate, std::uint16_t bits) {
  WavFixture wav;
  wav.sampleRate = rate;
  wav.bitsPerSample = bits;
  const std::uint64_t samples = (fileBytes - 44) / (bits / 8);
  wav.samples.resize(samples);
  for (std::uint64_t i = 0; i < samples; ++i) {
    const std::int32_t wave = static_cast<std::int32_t>(i % 64) - 32;
    wav.samples[i] = bits == 8 ? 128 + wave : wave * 500;
  }
  return EncodeWav(wav);
}

struct MemoryCase {
  std::string what;
  std::function<void(const Workspace&)> make;
  int status;                               // 0: the files load and play; 1: refused, one line
  std::vector<std::string> extraArgs = {};  // in place of the usual --frames 1300
};

TEST(MemoryBound, NoInputTakesARunPastOneHundredMegabytes) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory is no measure of the program's";
  const std::vector<MemoryCase> cases = {
      {"a valid picture followed by 768 MB of zeros",
       [](const Workspace& w) { fs::resize_file(w.Asset("background.bmp"), 768ull * 1024 * 1024 + 921654); },
       1},
      {"a 16 KB run-length picture declaring 16384 x 4096",
       [](const Workspace& w) {
         BmpVariant rle{.bitsPerPixel = 8, .coding = BmpCoding::kRunLength, .paletteSize = 2};
         Bytes data(16 * 1024, 0);
         WriteBytes(w.Asset("ball3.bmp"), BmpWithPixelData(rle, 16384, 4096, {0, 0xFFFFFF}, data));
       },
       1},
      {"a picture at the pixel limit, 2048 x 2048 in 32 bits",
       [](const Workspace& w) {
         WriteBytes(w.Asset("background.bmp"), EncodeBmp(Image(2048, 2048, 0x336699), {.bitsPerPixel = 32}));
       },
       0},
      {"every sound as large as allowed, 8 bits at 4 kHz",
       [](const Workspace& w) {
         const Bytes sound = SoundOfBytes(kMaxWavFileBytes, 4000, 8);
         for (int i = 0; i <= 6; ++i) WriteBytes(w.Asset("sound" + std::to_string(i) + ".wav"), sound);
       },
       0},
      {"a sound one byte over the bound",
       [](const Workspace& w) {
         WriteBytes(w.Asset("sound2.wav"), SoundOfBytes(kMaxWavFileBytes + 1, 4000, 8));
       },
       1},
      {"an hour of recorded sound at one flip a second",
       [](const Workspace&) {},
       0,
       {"--refresh", "1", "--frames", "3600", "--audio-out", "/dev/null"}},
      {"the exploded view paused, a step at every flip (a held frame each)", [](const Workspace&) {}, 0,
       [] {
         std::vector<std::string> args = {"--frames", "2000", "--view", "exploded", "--key", "1300:112"};
         for (int i = 0; i < 700; ++i) args.insert(args.end(), {"--key", "1300:110"});
         return args;
       }()},
  };
  Workspace w;
  const ChildResult plain = w.Run({"--frames", "1300"});
  std::cout << "[case] the generated files: " << Describe(plain) << std::endl;
  for (const auto& c : cases) {
    c.make(w);
    std::vector<std::string> args = {"--frames", "1300"};
    if (!c.extraArgs.empty()) args = c.extraArgs;
    const ChildResult run = w.Run(args);
    std::cout << "[case] " << c.what << ": " << Describe(run) << std::endl;
    for (const auto& asset : AllAssets()) {
      fs::remove(w.Asset(asset.name));
      fs::copy_file(Workspace::Generated(asset.name), w.Asset(asset.name));
    }
    EXPECT_FALSE(run.signalled) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.stderrText;
    EXPECT_LT(run.peakRssKb, kMemoryBoundKb) << c.what;
  }
}

TEST(MemoryBound, RunningOutOfMemoryEndsThroughTheShutdown) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  Workspace w;
  const ChildResult run = w.Run({"--frames", "1300"}, [] {
    rlimit limit{40'000 * 1024, 40'000 * 1024};
    setrlimit(RLIMIT_AS, &limit);
  });
  std::cout << "[case] 40 MB of address space: " << Describe(run) << std::endl;
  ExpectOneLine(run, {"out of memory"}, "40 MB of address space");
  const std::string trace = ReadText(w.Trace());
  ExpectWholeValidRecords(trace, "out of memory");
  EXPECT_EQ(LastLine(trace), R"({"op":"End","code":1})");
  EXPECT_NE(trace.find("\"op\":\"RestoreDisplayMode\""), std::string::npos);
}

// --- Bytes in paths, and closed standard streams ---

TEST(BytesInPaths, KeepStderrToOneLineAndTheTraceValidJson) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"a line break", "assets\nsecond line"},
      {"bytes that are not UTF-8", "assets\xff\xfe\xc3("},
      {"a tab, a quote and a backslash", "assets\t\"\\"},
      {"UTF-8 letters", "ass\xc3\xa9ts \xe2\x82\xac"},
  };
  Workspace w;
  for (const auto& [what, name] : names) {
    const std::string folder = w.File(name);
    fs::create_directories(folder);  // empty: the first sound is missing
    const ChildResult run = w.Run({"--frames", "10", "--assets", folder});
    std::cout << "[case] an assets folder with " << what << ": " << Describe(run) << std::endl;
    ExpectOneLine(run, {"sound0.wav"}, what);
    ExpectWholeValidRecords(ReadText(w.Trace()), what);
    EXPECT_NE(ReadText(w.Trace()).find("\"op\":\"Failure\""), std::string::npos) << what;
  }
}

TEST(BytesInPaths, ClosedStandardStreamsNeverReceiveTheTrace) {
  Workspace w;
  fs::remove(w.Asset("sign.bmp"));
  // With standard error closed, the trace would take its descriptor and the failure message
  // would land inside it.
  for (bool closeStdout : {false, true}) {
    const ChildResult run = w.Run({"--frames", "1300"}, [closeStdout] {
      close(STDERR_FILENO);
      if (closeStdout) close(STDOUT_FILENO);
    });
    EXPECT_EQ(run.status, 1);
    const std::string trace = ReadText(w.Trace());
    EXPECT_EQ(trace.find("stackel:"), std::string::npos) << "the message landed in the trace";
    ExpectWholeValidRecords(trace, "closed streams");
    EXPECT_EQ(LastLine(trace), R"({"op":"End","code":1})");
  }
}

// --- The heading of the first two title frames ---

TEST(TitleHeading, IsDrawnInTheFontsOwnWeightFirstAndBolderFromTheSecondFrame) {
  Workspace w;
  const ChildResult run = w.Run(
      {"--frames", "2", "--screenshot", "1:" + w.File("1.png"), "--screenshot", "2:" + w.File("2.png")});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const Rgb first = ReadPng(w.File("1.png")), second = ReadPng(w.File("2.png"));
  // The heading's row, above the credit line at y 40.
  constexpr int kHeadingBottom = 38;
  int lit[2] = {0, 0};
  int differing = 0, differingBelow = 0;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      const bool differs = first.At(x, y) != second.At(x, y);
      (y < kHeadingBottom ? differing : differingBelow) += differs;
      if (y < kHeadingBottom) {
        lit[0] += first.At(x, y) != 0;
        lit[1] += second.At(x, y) != 0;
      }
    }
  }
  std::cout << "[heading] pixels lit: " << lit[0] << " in the first frame, " << lit[1] << " in the second"
            << std::endl;
  EXPECT_GT(differing, 0) << "the two headings are the same";
  EXPECT_EQ(differingBelow, 0) << "the frames differ outside the heading";
  EXPECT_GT(lit[1], lit[0] * 21 / 20) << "the second heading is not visibly bolder";
}

}  // namespace
}  // namespace stackel::testing
