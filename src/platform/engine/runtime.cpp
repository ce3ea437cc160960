// The run-time services: tick counter, random numbers, message processing, the program's
// files' folder and its end, and the flip that every frame passes through.
#include "platform/engine/runtime.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/base/system_files.h"
#include "platform/engine/program_file.h"
#include "platform/engine/report.h"
#include "platform/engine/trace_replay.h"

namespace stackel {

Runtime::Runtime(Backend& backend, const Options& options)
    : backend_(backend),
      options_(options),
      trace_(options.tracePath),
      random_(options.seed ? *options.seed : backend.ClockSeed()),
      replay_(options.replay.get()) {
  trace_.HoldAgainst(replay_);
}

bool Runtime::Replaying() const {
  if (replay_ == nullptr) return false;
  replay_->Check();
  return replay_->Holding();
}

Runtime::~Runtime() {
  // However the run ends, the desktop is given back and the sound device stops calling into
  // the mixer before the mixer goes. Whoever ends a run this way reports its failure.
  if (!ended_) {
    try {
      backend_.RestoreDisplay();
      backend_.Finish();
    } catch (const std::exception&) {
    }
  }
}

TextRenderer& Runtime::text() {
  // Fonts are opened on the first text drawn, not at start, as a new font object is.
  if (!text_) text_ = std::make_unique<TextRenderer>();
  return *text_;
}

std::int32_t Runtime::GetTickCount() {
  std::int32_t value = Replaying() ? replay_->TickReading() : backend_.Ticks();
  trace_.Add("GetTickCount").Int("value", value);
  return value;
}

float Runtime::Rnd() {
  // 24 random bits give every float in [0, 1) on a grid of 2^-24, never 1.
  float value =
      Replaying() ? replay_->RandomReading() : static_cast<float>(random_() >> 8) * (1.0f / 16777216.0f);
  trace_.Add("Rnd").Float("value", value);
  return value;
}

void Runtime::Randomize() {
  if (replay_ != nullptr) replay_->Check();
  trace_.Add("Randomize");
  random_.seed(backend_.ClockSeed());
}

void Runtime::DoEvents() {
  if (replay_ != nullptr) replay_->Check();
  trace_.Add("DoEvents");
  backend_.CollectInput(input_, flips_);
  if (Replaying()) {
    // The views have seen what arrived; the program hears the trace's keys and clicks, each
    // taken from the trace once its record has been made.
    input_.clear();
    while (window_ != nullptr) {
      const std::optional<InputEvent> event = replay_->NextInput();
      if (!event) break;
      backend_.Replayed(*event);
      HandOver(*event);
    }
    replay_->Check();
    return;
  }
  while (!input_.empty()) {
    InputEvent event = input_.front();
    input_.pop_front();
    HandOver(event);
  }
}

void Runtime::HandOver(const InputEvent& event) {
  if (!window_) return;
  if (event.kind == InputEvent::Kind::Key) {
    trace_.Add("KeyPress").Int("code", event.code);
    window_->KeyPress(Int16(event.code));
  } else {
    bool hit = window_->IsClickTarget(event.x, event.y);
    trace_.Add("Click").Int("x", event.x).Int("y", event.y).Bool("hit", hit);
    window_->Click(event.x, event.y);
  }
}

namespace {

// Why a folder does not hold the program's pictures and sounds, in the loaders' words, or
// nothing when it does: the title screen's picture, the first that every run loads, is a plain
// file there (the scene's pictures may arrive later, file_arrival.h).
std::string WhyNoProgramFiles(const std::string& dir) {
  using Kind = os::FileInfo::Kind;
  std::optional<os::FileInfo> info = os::InfoAt(dir);
  if (!info) return errno == ENOENT ? "no such folder" : std::strerror(errno);
  if (info->kind != Kind::Directory) return "not a folder";
  const std::string title = "splash.bmp";
  info = os::InfoAt(dir + "/" + title);
  if (!info) return title + ": " + std::strerror(errno);
  if (info->kind == Kind::Directory) return title + ": it is a directory, not a file";
  if (info->kind != Kind::Plain) return title + ": it is not a plain file (a device, FIFO or socket)";
  return "";
}

}  // namespace

std::string Runtime::AppPath() const {
  if (!options_.assetDir.empty()) {
    std::string dir = options_.assetDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code error;
    if (!std::filesystem::is_directory(os::FilePath(dir), error)) {
      throw Failure("--assets " + options_.assetDir + ": no such folder");
    }
    return dir;
  }
  const std::string program = ProgramFileForAssets();
  const std::filesystem::path exe = os::FilePath(program);
  // Beside the executable, as in the build folder, or in the share folder of the prefix it
  // is installed in (PREFIX/bin/stackel reads PREFIX/share/stackel).
  const std::filesystem::path beside = exe.parent_path();
  const std::string notBeside = WhyNoProgramFiles(os::Utf8Path(beside));
  if (notBeside.empty()) return os::Utf8Path(beside);
  const std::filesystem::path installed = (beside / ".." / "share" / "stackel").lexically_normal();
  const std::string notInstalled = WhyNoProgramFiles(os::Utf8Path(installed));
  if (notInstalled.empty()) return os::Utf8Path(installed);
  throw Failure("cannot find the pictures and sounds beside " + program + " (" + notBeside + ") or in " +
                os::Utf8Path(installed) + " (" + notInstalled + "); --assets DIR names their folder");
}

void Runtime::End(int code) { EndRun(code, false); }

void Runtime::EndRun(int code, bool saved) {
  // A failure of the ending itself (an output that cannot be finished) ends the run with
  // status 1; it is told only when nothing was told before.
  auto failed = [&code](const std::exception& error) {
    if (code == 0) ReportFailure(FailureText(error));
    code = 1;
  };
  // The desktop is given back whatever happened before, and the backend finishes its
  // outputs before the End record says how the run ended.
  try {
    backend_.RestoreDisplay();
    backend_.Finish();
  } catch (const std::exception& error) {
    failed(error);
  }
  ended_ = true;
  {
    Trace::Record end = trace_.Add("End");
    end.Int("code", code);
    if (saved) end.Bool("saved", true);
  }
  if (replay_ != nullptr) {
    // A replay whose trace goes on, or that left it on the way out, ends with its reason.
    replay_->Ended();
    if (replay_->Left()) {
      ReportFailure(replay_->Why());
      code = 1;
    }
  }
  try {
    trace_.Close();
  } catch (const std::exception& error) {
    failed(error);
  }
  throw ProgramEnd{code};
}

void Runtime::Flip(const Image& frame, std::int32_t flags) {
  if (replay_ != nullptr) replay_->Check();
  ++flips_;
  trace_.Add("Flip").Int("flags", flags).Int("n", flips_);
  trace_.Flush();
  // A frame that left the replayed trace is not shown.
  if (replay_ != nullptr) replay_->Check();
  if (frameRecord_.scene.state) {
    const StateDescription& members = *frameRecord_.scene.state;
    frameRecord_.stateValues.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) frameRecord_.stateValues[i] = members[i].Read();
  }
  backend_.Present(frame, flips_, frameRecord_);
  frameRecord_.Clear();
  backend_.CollectInput(input_, flips_);
  bool close = backend_.CloseRequested();
  if (replay_ != nullptr) {
    if (Replaying()) input_.clear();
    // A trace saved while its run went on ends after this flip, and so does its replay: with
    // the same End record and without the shutdown, which the recorded run had not reached.
    if (replay_->SavedAfterFlip()) EndRun(0, true);
    // The replayed run was closed after this flip; a close asked for now ends the replay
    // where it stands, and the shutdown that follows is the program's own.
    if (replay_->ClosedAfterFlip()) {
      close = true;
    } else if (close) {
      replay_->Stop();
    }
  }
  if (close && !ending_ && window_) {
    ending_ = true;
    window_->Shutdown();
  }
}

int Runtime::Abandon(const std::string& why) {
  if (!ended_) {
    ended_ = true;
    try {
      backend_.RestoreDisplay();
      backend_.Finish();
    } catch (const std::exception& error) {
      ReportFailure(FailureText(error));
    }
  }
  try {
    trace_.Close();
  } catch (const std::exception& error) {
    ReportFailure(FailureText(error));
  }
  ReportFailure(why);
  return 1;
}

std::string ToNativePathPiece(const std::string& piece) {
  std::string native = piece;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace stackel
