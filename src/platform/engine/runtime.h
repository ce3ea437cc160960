// The run-time services of the platform layer and the state they share: the backend, the
// trace, the mixer, the text renderer, the input queue, the random generator and the flip
// count. The DirectX-style objects (directx.h) and the program reach the platform only
// through this, so every call is traced in one place whatever the backend.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/run_options.h"
#include "platform/engine/trace.h"
#include "platform/raster/text.h"
#include "platform/sound/mixer.h"

namespace stackel {

// What the window does with what the platform hands it. Form1 implements it.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The KeyPress handler, given the character code.
  virtual void KeyPress(Int16 code) = 0;
  // True when a click at (x, y) lands on the target that lowers the layer.
  virtual bool IsClickTarget(int x, int y) = 0;
  // A left click at (x, y), in screen pixels.
  virtual void Click(int x, int y) = 0;
  // The run must end now (the frame limit or a close request): the program's shutdown.
  virtual void Shutdown() = 0;
};

// The sound device's lock, held for the object's life (a change that fails lets it go too).
class SoundLock {
 public:
  explicit SoundLock(Backend& backend) : backend_(backend) { backend_.LockSound(); }
  ~SoundLock() { backend_.UnlockSound(); }
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;

 private:
  Backend& backend_;
};

class Runtime {
 public:
  Runtime(Backend& backend, const Options& options);
  ~Runtime();

  Backend& backend() { return backend_; }
  Trace& trace() { return trace_; }
  Mixer& mixer() { return mixer_; }
  TextRenderer& text();
  const Options& options() const { return options_; }
  void SetWindow(WindowEvents* window) { window_ = window; }

  // GetTickCount: milliseconds since the system started, signed 32 bits.
  std::int32_t GetTickCount();
  // Rnd: a uniform random number in [0, 1).
  float Rnd();
  // Randomize: reseeds the generator from the clock.
  void Randomize();
  // DoEvents: processes pending window messages, handing key presses and clicks to the
  // window in the order they came.
  void DoEvents();
  // App.Path: the folder of the program's pictures and sounds, without a trailing separator:
  // --assets, else beside the executable, else PREFIX/share/stackel for PREFIX/bin/stackel.
  // Fails, naming where it looked, when there is no such folder, and with the system's reason
  // when the executable cannot be found.
  std::string AppPath() const;
  // Ends the program at once: writes the End record and unwinds to Program::Run.
  [[noreturn]] void End(int code);
  // Ends a replay that left its trace: the outputs are finished as they stand, the reason is
  // told in one line, and the status is 1.
  int Abandon(const std::string& why);

  // Called by the primary surface's Flip with the finished frame; counts the flip, shows it,
  // and ends the run when the backend asks for the close (a close request, or the end of a
  // headless run's frames).
  void Flip(const Image& frame, std::int32_t flags);
  int FlipsShown() const { return flips_; }
  // The blits of the frame being composed, handed to the backend at the flip.
  FrameRecord& frameRecord() { return frameRecord_; }
  // Not of the old API: tells the learner's views where an inset may stand over the scene
  // (SceneNotes). It changes nothing the program does and writes no trace record.
  void NoteInsetPlaces(std::vector<PixelRect> places) { frameRecord_.scene.insetPlaces = std::move(places); }
  // Not of the old API either: names the members of the program's state for the state view,
  // whose values are read at every flip. Reading them changes nothing and writes no record.
  void NoteState(StateDescription members) {
    frameRecord_.scene.state = std::make_shared<const StateDescription>(std::move(members));
  }

  // Runs a mixer change under the sound device's lock.
  // After the end of the run the device is gone and nothing is heard any more.
  template <typename F>
  void WithSound(F change) {
    if (ended_) return;
    const SoundLock lock(backend_);
    change(mixer_);
  }

 private:
  // The replay's readings and input, while it holds; otherwise the backend's.
  bool Replaying() const;
  // Hands one key press or click to the window, with its record.
  void HandOver(const InputEvent& event);
  // End's work; `saved` writes the End record of a trace saved while its run went on
  // (kSavedEnd), where a replay of such a trace ends.
  [[noreturn]] void EndRun(int code, bool saved);

  Backend& backend_;
  Options options_;
  Trace trace_;
  Mixer mixer_;
  std::unique_ptr<TextRenderer> text_;
  WindowEvents* window_ = nullptr;
  std::deque<InputEvent> input_;
  std::mt19937 random_;
  FrameRecord frameRecord_;
  int flips_ = 0;
  TraceReplay* replay_ = nullptr;  // the trace played again, while the run holds to it
  bool ending_ = false;
  bool ended_ = false;
};

// Turns one of the program's "\name" path pieces into the native form ("/name").
std::string ToNativePathPiece(const std::string& piece);

}  // namespace stackel
