// What differs between one backend and another (the desktop's window, the web page, the
// Windows window, the headless run): the display, the clock, the input and the sound device. Everything else
// of the platform layer is shared and calls these.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"

namespace stackel {

class Mixer;

struct InputEvent {
  enum class Kind { Key, Click };
  Kind kind = Kind::Key;
  int code = 0;      // character code of a key press
  int x = 0, y = 0;  // a left click, in 640 x 480 screen pixels
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The caption of the program's window; a backend without a window has none to show.
  virtual void SetCaption(const std::string& /*caption*/) {}

  // Takes the display for a picture of width x height refreshed `refresh` times a second.
  virtual void TakeDisplay(int width, int height, int refresh) = 0;
  // Gives the display back; safe to call more than once.
  virtual void RestoreDisplay() = 0;
  // Shows the frame of flip number n (counted from 1) and returns at the next refresh. The
  // record says how the frame was composed, for the views drawn over it.
  virtual void Present(const Image& frame, int flipNumber, const FrameRecord& record) = 0;

  // The millisecond tick counter as a signed 32-bit value.
  virtual std::int32_t Ticks() = 0;
  // A seed for reseeding the random generator from the clock.
  virtual std::uint32_t ClockSeed() = 0;

  // Moves the input that has arrived into the queue, in order. flipsShown is the number of
  // flips so far (scripted input waits for its flip).
  virtual void CollectInput(std::deque<InputEvent>& queue, int flipsShown) = 0;
  // A key press or click handed to the program from elsewhere than CollectInput (a replayed
  // run's, from its trace), for the views to see as they see what arrives; nothing by default.
  virtual void Replayed(const InputEvent& /*event*/) {}
  // True once the user asked the program to close (window close, Ctrl+C, SIGTERM).
  virtual bool CloseRequested() = 0;

  // Sound: the backend owns the output; mixer state changes happen between these two calls.
  virtual void StartSound(Mixer& mixer) = 0;
  virtual void LockSound() = 0;
  virtual void UnlockSound() = 0;
  // Told when a sound buffer starts playing (not when a playing one is asked again), with its
  // pan in hundredths of a decibel: the page captions what is heard. Nothing by default.
  virtual void SoundStarted(const std::string& /*buffer*/, std::int32_t /*panHundredthsDb*/) {}

  // The run ends: write what the backend still holds (recorded sound) and let go of devices.
  virtual void Finish() = 0;
};

}  // namespace stackel
