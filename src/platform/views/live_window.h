// What the two window backends of a live run (the desktop's SDL window and the Windows one)
// hold alike above their platform's calls: a close asked for by the window or by a close
// signal (Ctrl+C, SIGTERM, SIGHUP), full screen or a window as the options ask and full screen
// left through the backend's own toggle, and the sound played by the platform's device. The
// window, its events and its toggle stay the backend's.
#pragma once

#include "platform/engine/backend.h"
#include "platform/engine/close_signals.h"
#include "platform/views/presentation.h"

namespace stackel::views {

// `Sound` is the platform's sound device: Start(Mixer&), Lock(), Unlock(), ToggleMuted() and
// Stop().
template <typename Sound>
class LiveWindow : public Presentation {
 public:
  bool CloseRequested() final { return closeRequested_ || CloseSignals::Raised().load(); }
  void StartSound(Mixer& mixer) final { sound_.Start(mixer); }
  void LockSound() final { sound_.Lock(); }
  void UnlockSound() final { sound_.Unlock(); }
  // The sound stopped, then the display given back.
  void Finish() final {
    sound_.Stop();
    RestoreDisplay();
  }

 protected:
  explicit LiveWindow(const Options& options)
      : Presentation(options, Run::Live), fullScreen_(!options.window) {}

  void LeaveFullScreen() final {
    if (fullScreen_) ToggleFullScreen();
  }
  void ToggleMuted() final { sound_.ToggleMuted(); }

  Sound sound_;
  bool fullScreen_;
  bool closeRequested_ = false;  // the window was closed (or asked to close)
};

}  // namespace stackel::views
