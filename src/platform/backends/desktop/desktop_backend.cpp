// The desktop backend on SDL2: one window that shows the picture scaled by a whole factor and
// centred on black (presenter.h), pictures paced to the refresh, events pumped whenever the
// presentation asks for input. The presentation's live run (presentation.h) does the rest:
// the views over the frame, their pause, step and slow motion, the program's tick counter.
//   Keys (views/keys.h): every one of the table's; the characters typed as text (Alt with a
//   letter is a menu key, not text), Enter, Backspace, Tab, Escape, the arrows, Home, End and
//   Alt+Enter as keys. Features: full screen and a window (Alt+Enter; Escape leaves full
//   screen), the sound muted and heard again (M).
#include "platform/backends/desktop/desktop_backend.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/backends/desktop/pacing.h"
#include "platform/backends/desktop/presenter.h"
#include "platform/backends/desktop/quiet_stderr.h"
#include "platform/backends/desktop/sound_device.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/close_signals.h"
#include "platform/views/letterbox.h"
#include "platform/views/live_window.h"
#include "platform/views/presentation.h"

namespace stackel {

namespace {

constexpr char kNoDisplay[] =
    "no display found; run it headless with: stackel --headless --frames N "
    "--screenshot F:FILE ...";
// The hidden window's size before the display is taken; TakeDisplay gives it the picture's.
constexpr int kFirstWindowWidth = 640;
constexpr int kFirstWindowHeight = 480;

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kLastPrintable = 126;

// The real clock in microseconds, the base of the program's tick counter.
std::int64_t BootTimeUs() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// SDL's own log lines would only repeat what our one-line messages say.
void DropSdlLog(void*, int, SDL_LogPriority, const char*) {}

// Without a display SDL falls back to drivers that draw into memory only; a run there would
// show nothing, so it counts as no display unless those drivers were asked for by name.
bool ShowsPictures(const char* driver) {
  if (driver == nullptr) return false;
  std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && name == asked;
}

class DesktopBackend final : public views::LiveWindow<DesktopSound> {
 public:
  explicit DesktopBackend(const Options& options);
  ~DesktopBackend() override;
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  void SetCaption(const std::string& caption) override { SDL_SetWindowTitle(window_, caption.c_str()); }
  void RestoreDisplay() override;
  std::uint32_t ClockSeed() override;

 private:
  void OpenDisplay(int width, int height, int refresh) override;
  void ShowPicture(const Image& picture, int flipNumber) override;
  bool WaitRefresh() override;
  std::int64_t RealTimeUs() override { return BootTimeUs(); }
  void TakeInput(std::vector<views::Input>& arrived, int flipsShown) override;
  void ToggleFullScreen() override;

  void PumpEvents();
  // SDL's key events into the presentation's keys.
  void OnKey(const SDL_Event& event);
  void OnButtonDown(const SDL_MouseButtonEvent& button);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<DesktopPresenter> presenter_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool displayShown_ = false;
  // Whether the window may have lost what it shows (resized, exposed, toggled).
  bool windowChanged_ = true;
  std::vector<views::Input> pending_;
  bool keyRepeats_ = false;  // the last key pressed is held down: its text repeats too
  std::unique_ptr<FramePacer> pacer_;
  int refresh_ = 60;
  std::unique_ptr<CloseSignals> closeSignals_;
};

DesktopBackend::DesktopBackend(const Options& options) : LiveWindow(options) {
  SDL_LogSetOutputFunction(DropSdlLog, nullptr);
  // Ctrl+C, SIGTERM and SIGHUP are ours: they must close the program in every phase, and SDL's
  // handlers would only queue an event that the title screens never look at.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A window surface drawn through GL costs a core where GL is rasterized in software; X11's
  // own shared-memory picture costs next to nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool started = false;
  {
    QuietStderr quiet;
    started = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!started) throw Failure(kNoDisplay);
  if (!ShowsPictures(SDL_GetCurrentVideoDriver())) {
    SDL_Quit();
    throw Failure(kNoDisplay);
  }
  // Hidden until the display is taken, so that nothing shows before the program asks.
  window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFirstWindowWidth,
                             kFirstWindowHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    SDL_Quit();
    throw Failure(kNoDisplay);
  }
  closeSignals_ = std::make_unique<CloseSignals>();
}

DesktopBackend::~DesktopBackend() {
  Finish();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void DesktopBackend::OpenDisplay(int width, int height, int refresh) {
  if (presenter_ != nullptr) return;
  pictureWidth_ = width;
  pictureHeight_ = height;
  refresh_ = refresh;
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);

  // Vsync paces the flips only where the display really refreshes at the rate asked for.
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(window_);
  bool vsync =
      SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate == refresh;
  presenter_ = OpenTexturePresenter(window_, width, height, vsync);
  if (presenter_ == nullptr) presenter_ = OpenSurfacePresenter(window_, width, height);
  pacer_ = std::make_unique<FramePacer>(refresh, presenter_->UsesVsync(), CloseSignals::Raised());

  if (fullScreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_ShowCursor(SDL_ENABLE);
  SDL_StartTextInput();
  displayShown_ = true;
  presenter_->ShowBlack();
}

void DesktopBackend::RestoreDisplay() {
  if (!displayShown_) return;
  displayShown_ = false;
  SDL_StopTextInput();
  // The desktop's resolution was never changed; leaving full screen gives it back whole.
  SDL_SetWindowFullscreen(window_, 0);
  // No events are pumped after this: the window manager takes down its frame around the
  // hidden window, and SDL, looking up that frame for a move it was told of, would meet a
  // window that is gone, an X error that ends the program with status 1.
  SDL_HideWindow(window_);
}

void DesktopBackend::ShowPicture(const Image& picture, int /*flipNumber*/) {
  sound_.KeepClock();
  if (presenter_ == nullptr) return;
  // A picture that did not change (the title screens hold still) is not drawn again while the
  // window still shows it; the flip still waits for its refresh.
  if (!presenter_->Draw(picture, windowChanged_)) {
    pacer_->WaitWithoutPresent();
    return;
  }
  windowChanged_ = false;
  pacer_->BeforePresent();
  presenter_->Show();
  pacer_->AfterPresent();
  if (pacer_->TakeVsyncLost()) presenter_->DropVsync();
}

bool DesktopBackend::WaitRefresh() {
  if (pacer_ != nullptr) {
    pacer_->WaitWithoutPresent();
  } else {
    SDL_Delay(static_cast<Uint32>(1000 / refresh_));
  }
  sound_.KeepClock();
  return windowChanged_;
}

std::uint32_t DesktopBackend::ClockSeed() {
  auto count =
      static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return static_cast<std::uint32_t>(count ^ (count >> 32));
}

void DesktopBackend::TakeInput(std::vector<views::Input>& arrived, int /*flipsShown*/) {
  PumpEvents();
  arrived.insert(arrived.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

void DesktopBackend::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        windowChanged_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT:
        OnKey(event);
        break;
      case SDL_MOUSEBUTTONDOWN:
        OnButtonDown(event.button);
        break;
      default:
        break;
    }
  }
}

void DesktopBackend::OnKey(const SDL_Event& event) {
  using views::Input;
  using views::Key;
  if (event.type == SDL_TEXTINPUT) {
    // Alt with a letter is a menu key to a window, not a typed character.
    if ((SDL_GetModState() & KMOD_LALT) != 0) return;
    for (const char* c = event.text.text; *c != '\0'; ++c) {
      auto byte = static_cast<unsigned char>(*c);
      if (byte >= kFirstPrintable && byte <= kLastPrintable)
        pending_.push_back(Input::Typed(byte, keyRepeats_));
    }
    return;
  }
  // The keys that type no text; the others come back as SDL_TEXTINPUT.
  const SDL_Keysym& keysym = event.key.keysym;
  keyRepeats_ = event.key.repeat != 0;
  const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
  Key key = Key::Typed;
  if (enter) key = (keysym.mod & KMOD_ALT) != 0 ? Key::AltEnter : Key::Enter;
  if (keysym.sym == SDLK_BACKSPACE) key = Key::Backspace;
  if (keysym.sym == SDLK_TAB) key = Key::Tab;
  if (keysym.sym == SDLK_ESCAPE) key = Key::Escape;
  if (keysym.sym == SDLK_RIGHT) key = Key::Right;
  if (keysym.sym == SDLK_LEFT) key = Key::Left;
  if (keysym.sym == SDLK_HOME) key = Key::Home;
  if (keysym.sym == SDLK_END) key = Key::End;
  if (key != Key::Typed) pending_.push_back(Input::Named(key, keyRepeats_));
}

void DesktopBackend::OnButtonDown(const SDL_MouseButtonEvent& button) {
  if (button.button != SDL_BUTTON_LEFT || presenter_ == nullptr) return;
  // Events come in window coordinates; the picture is placed in output pixels, which differ
  // on a scaled (high-density) desktop.
  int windowW = 0, windowH = 0, outW = 0, outH = 0;
  SDL_GetWindowSize(window_, &windowW, &windowH);
  presenter_->OutputSize(outW, outH);
  if (windowW <= 0 || windowH <= 0) return;
  int outX = static_cast<int>(static_cast<long long>(button.x) * outW / windowW);
  int outY = static_cast<int>(static_cast<long long>(button.y) * outH / windowH);
  auto point = OutputToPicture(FitPicture(outW, outH, pictureWidth_, pictureHeight_), outX, outY,
                               pictureWidth_, pictureHeight_);
  if (point) pending_.push_back(views::Input::Click(point->x, point->y));
}

void DesktopBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  windowChanged_ = true;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options& options) {
  return std::make_unique<DesktopBackend>(options);
}

}  // namespace stackel
