// The Windows backend: one window that shows the pictures the presentation gives it, scaled by
// a whole factor and centred on black, each paced by the wait clock; messages pumped at every
// flip and held until the presentation takes them. The views, their pause, step and slow
// motion and the program's clock are the presentation's (views/presentation.h).
//   Keys (views/keys.h): every one of the table's; the characters typed (WM_CHAR: the
//   printable ones, Enter, Backspace, Tab, Escape), the arrows, Home and End as keys
//   (WM_KEYDOWN), Alt+Enter as a system key (WM_SYSKEYDOWN). Features: full screen and a
//   window (Alt+Enter; Escape leaves full screen), the sound muted and heard again (M).
#include "platform/backends/windows/windows_backend.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/windows/wait_clock.h"
#include "platform/backends/windows/wave_out.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/close_signals.h"
#include "platform/views/letterbox.h"
#include "platform/views/live_window.h"
#include "platform/views/presentation.h"

namespace stackel {
namespace {

constexpr wchar_t kWindowClass[] = L"stackel";
// The window's property that holds its backend.
constexpr wchar_t kBackendProperty[] = L"stackel.backend";
constexpr int kDefaultDpi = 96;

// The characters typed that the program takes: the printable ones, and four of the keys that
// type a control character.
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;

// Bits of a key message's lParam.
constexpr LPARAM kAltDown = LPARAM{1} << 29;
constexpr LPARAM kWasDown = LPARAM{1} << 30;

std::wstring WideText(const std::string& utf8) {
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

MONITORINFOEXW MonitorOf(HWND window) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info;
}

// Whether the window's monitor refreshes at the rate the program asks for, so that its
// compositor's frames can pace the flips.
bool MonitorRefreshes(HWND window, int refresh) {
  MONITORINFOEXW monitor = MonitorOf(window);
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return false;
  return static_cast<int>(mode.dmDisplayFrequency) == refresh;
}

class WindowsBackend final : public views::LiveWindow<WaveOutSound> {
 public:
  explicit WindowsBackend(const Options& options);
  ~WindowsBackend() override;
  WindowsBackend(const WindowsBackend&) = delete;
  WindowsBackend& operator=(const WindowsBackend&) = delete;

  void SetCaption(const std::string& caption) override { SetWindowTextW(window_, WideText(caption).c_str()); }
  void RestoreDisplay() override;
  std::uint32_t ClockSeed() override;

 private:
  void OpenDisplay(int width, int height, int refresh) override;
  void ShowPicture(const Image& picture, int flipNumber) override;
  bool WaitRefresh() override;
  std::int64_t RealTimeUs() override { return NowUs(); }
  void TakeInput(std::vector<views::Input>& arrived, int flipsShown) override;
  void ToggleFullScreen() override;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void PumpMessages();
  // A key message into the presentation's keys; false for one that is none of them.
  bool OnKey(UINT message, WPARAM wParam, LPARAM lParam);
  void OnClick(LPARAM lParam);
  void PlaceWindow();
  void Draw(HDC dc);

  HWND window_ = nullptr;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  int refresh_ = 60;
  bool displayShown_ = false;
  bool windowChanged_ = true;
  // The picture last shown, drawn again when the window asks (valid until the display goes).
  const Image* shown_ = nullptr;
  BITMAPINFO pictureFormat_{};
  std::vector<views::Input> pending_;
  std::unique_ptr<WaitClock> pacer_;
  CloseSignals closeSignals_;
};

WindowsBackend::WindowsBackend(const Options& options) : LiveWindow(options) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconW(instance, L"stackel");
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  // Hidden until the display is taken, so that nothing shows before the program asks.
  window_ = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) {
    throw Failure("cannot open a window (error " + std::to_string(GetLastError()) + ")");
  }
  // From here on the window's messages reach the backend; those of its creation went to the
  // default handling.
  SetPropW(window_, kBackendProperty, this);
}

WindowsBackend::~WindowsBackend() {
  Finish();
  if (window_ != nullptr) {
    RemovePropW(window_, kBackendProperty);
    DestroyWindow(window_);
  }
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

LRESULT CALLBACK WindowsBackend::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* backend = static_cast<WindowsBackend*>(GetPropW(window, kBackendProperty));
  if (backend == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return backend->OnMessage(message, wParam, lParam);
}

LRESULT WindowsBackend::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:  // the close box, Alt+F4, the taskbar's Close
      closeRequested_ = true;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window_, &paint);
      Draw(dc);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:  // Draw paints every pixel, bars included
      return 1;
    case WM_SIZE:
      windowChanged_ = true;
      return 0;
    case WM_DPICHANGED:
      // Moved to a monitor of another scale: the window takes the size the system suggests.
      if (fullScreen_) {
        PlaceWindow();
      } else {
        // Windows hands the rectangle over as the message's LPARAM.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);  // NOLINT(performance-no-int-to-ptr)
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      windowChanged_ = true;
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      if (OnKey(message, wParam, lParam)) return 0;
      break;
    case WM_SYSCHAR:
      if (wParam == VK_RETURN) return 0;  // Alt+Enter, handled above: no beep
      break;
    case WM_SYSCOMMAND:
      // Alt pressed and let go would open the window's menu and take the next keys; Alt+F4
      // and the other commands go on as usual.
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_LBUTTONDOWN:
      OnClick(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void WindowsBackend::PumpMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      closeRequested_ = true;
      continue;
    }
    TranslateMessage(&message);  // key presses into WM_CHAR
    DispatchMessageW(&message);
  }
}

void WindowsBackend::OpenDisplay(int width, int height, int refresh) {
  if (pacer_ != nullptr) return;
  pictureWidth_ = width;
  pictureHeight_ = height;
  refresh_ = refresh;
  BITMAPINFOHEADER& header = pictureFormat_.bmiHeader;
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = -height;  // rows top to bottom, as the picture holds them
  header.biPlanes = 1;
  header.biBitCount = 32;  // 0x00RRGGBB, the picture's own pixels
  header.biCompression = BI_RGB;
  PlaceWindow();
  pacer_ = std::make_unique<WaitClock>(refresh, MonitorRefreshes(window_, refresh), CloseSignals::Raised());
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  // No screen saver and no display sleep while the demo shows.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
  displayShown_ = true;
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void WindowsBackend::PlaceWindow() {
  MONITORINFOEXW monitor = MonitorOf(window_);
  RECT place{};
  DWORD style = 0;
  if (fullScreen_) {
    // A borderless window over the whole monitor: the desktop's resolution is never changed.
    style = WS_POPUP;
    place = monitor.rcMonitor;
  } else {
    // A window whose inside holds the picture at the monitor's scale (its whole part: 2 at
    // 200 %, 1 at 150 %), less where the window would not fit the work area, centred on it.
    style = WS_OVERLAPPEDWINDOW;
    UINT dpi = GetDpiForWindow(window_);
    const RECT& work = monitor.rcWork;
    for (int factor = std::max(1, static_cast<int>(dpi) / kDefaultDpi); factor >= 1; --factor) {
      place = RECT{0, 0, pictureWidth_ * factor, pictureHeight_ * factor};
      AdjustWindowRectExForDpi(&place, style, FALSE, 0, dpi);
      bool fits = place.right - place.left <= work.right - work.left &&
                  place.bottom - place.top <= work.bottom - work.top;
      if (fits) break;
    }
    int w = place.right - place.left, h = place.bottom - place.top;
    int x = work.left + std::max(0, static_cast<int>((work.right - work.left - w) / 2));
    int y = work.top + std::max(0, static_cast<int>((work.bottom - work.top - h) / 2));
    place = RECT{x, y, x + w, y + h};
  }
  bool visible = IsWindowVisible(window_) != FALSE;
  SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(style | (visible ? WS_VISIBLE : 0)));
  SetWindowPos(window_, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  windowChanged_ = true;
}

void WindowsBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  PlaceWindow();
}

void WindowsBackend::RestoreDisplay() {
  if (!displayShown_) return;
  displayShown_ = false;
  shown_ = nullptr;
  ShowWindow(window_, SW_HIDE);
  SetThreadExecutionState(ES_CONTINUOUS);
}

void WindowsBackend::ShowPicture(const Image& picture, int /*flipNumber*/) {
  // The window draws this picture from now on, also when it asks for it again: the one before
  // may be gone.
  if (displayShown_) shown_ = &picture;
  PumpMessages();
  sound_.KeepClock();
  if (!displayShown_) return;
  windowChanged_ = false;
  pacer_->BeforeShow();
  HDC dc = GetDC(window_);
  Draw(dc);
  ReleaseDC(window_, dc);
  GdiFlush();
  pacer_->AfterShow();
}

bool WindowsBackend::WaitRefresh() {
  if (pacer_ != nullptr) pacer_->WaitRefresh();
  PumpMessages();
  sound_.KeepClock();
  return windowChanged_;
}

void WindowsBackend::Draw(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (shown_ == nullptr || pictureWidth_ <= 0) {
    FillRect(dc, &client, black);
    return;
  }
  PixelRect r = FitPicture(client.right, client.bottom, pictureWidth_, pictureHeight_);
  // The bars around the picture, drawn apart so that the picture itself is drawn once.
  const RECT bars[] = {{0, 0, client.right, r.top},
                       {0, r.bottom, client.right, client.bottom},
                       {0, r.top, r.left, r.bottom},
                       {r.right, r.top, client.right, r.bottom}};
  for (const RECT& bar : bars) {
    if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
  }
  // Whole factors of nearest pixels: every picture pixel the same square of window pixels.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, r.left, r.top, r.Width(), r.Height(), 0, 0, pictureWidth_, pictureHeight_,
                shown_->pixels.data(), &pictureFormat_, DIB_RGB_COLORS, SRCCOPY);
}

std::uint32_t WindowsBackend::ClockSeed() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  auto value = static_cast<std::uint64_t>(count.QuadPart);
  return static_cast<std::uint32_t>(value ^ (value >> 32));
}

void WindowsBackend::TakeInput(std::vector<views::Input>& arrived, int /*flipsShown*/) {
  PumpMessages();
  arrived.insert(arrived.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

bool WindowsBackend::OnKey(UINT message, WPARAM wParam, LPARAM lParam) {
  using views::Input;
  using views::Key;
  const bool repeat = (lParam & kWasDown) != 0;
  if (message == WM_CHAR) {
    // The characters typed, and the keys that type a control character of their own.
    auto c = static_cast<int>(wParam);
    bool printable = c >= kFirstPrintable && c <= kLastPrintable;
    if (printable || c == kBackspace || c == kTab || c == kEnter || c == kEscape) {
      pending_.push_back(Input::Typed(c, repeat));
    }
    return true;
  }
  // The keys that type no character; Alt+Enter comes as a system key.
  Key key = Key::Typed;
  if (message == WM_SYSKEYDOWN) {
    if (wParam == VK_RETURN && (lParam & kAltDown) != 0) key = Key::AltEnter;
  } else if (wParam == VK_RIGHT) {
    key = Key::Right;
  } else if (wParam == VK_LEFT) {
    key = Key::Left;
  } else if (wParam == VK_HOME) {
    key = Key::Home;
  } else if (wParam == VK_END) {
    key = Key::End;
  }
  if (key == Key::Typed) return false;
  pending_.push_back(Input::Named(key, repeat));
  return true;
}

void WindowsBackend::OnClick(LPARAM lParam) {
  if (!displayShown_) return;
  // The window's pixels are the monitor's own (the program is aware of each monitor's scale).
  RECT client{};
  GetClientRect(window_, &client);
  int x = static_cast<short>(LOWORD(lParam));
  int y = static_cast<short>(HIWORD(lParam));
  auto point = OutputToPicture(FitPicture(client.right, client.bottom, pictureWidth_, pictureHeight_), x, y,
                               pictureWidth_, pictureHeight_);
  if (point) pending_.push_back(views::Input::Click(point->x, point->y));
}

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options& options) {
  // Started from the desktop, the program's console is its alone: the window needs none.
  DWORD processes[2] = {};
  if (GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) == 1) FreeConsole();
  return std::make_unique<WindowsBackend>(options);
}

}  // namespace stackel
