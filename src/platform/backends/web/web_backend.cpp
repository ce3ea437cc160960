// The web backend: thin calls into the page's script (Module.page), which owns the canvas,
// the input queue and the sound graph. A flip hands control back to the browser until its
// next refresh (the build's ASYNCIFY lets the program's loops wait there); the sound graph
// calls back into stackel_web_mix for each block it plays. The learner's views are drawn over
// a copy of the frame, as on the desktop: their pause holds the program inside the flip with
// its tick counter stopped, a step lets one flip through with one refresh of time, slow motion
// shows each flip for four refreshes with the counter at a quarter speed.
#include "platform/backends/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/views/frame_views.h"
#include "platform/views/presentation_clock.h"

namespace stackel {
namespace {

// clang-format off
EM_JS(void, PageShow, (const std::uint8_t* rgba, int width, int height, int flip), {
  Module.page.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, flip);
});
EM_ASYNC_JS(void, PageWaitForRefresh, (), {
  await Module.page.nextRefresh();
});
EM_JS(double, PageMilliseconds, (), {
  return Module.page.milliseconds();
});
EM_JS(double, PageClockSeed, (), {
  return Module.page.clockSeed();
});
EM_JS(int, PageNextInput, (int* code, int* x, int* y), {
  const event = Module.page.nextInput();
  if (!event) return 0;
  HEAP32[code >> 2] = event.code || 0;
  HEAP32[x >> 2] = event.x || 0;
  HEAP32[y >> 2] = event.y || 0;
  return event.kind === "click" ? 2 : 1;
});
EM_JS(void, PageStartSound, (int rate), {
  Module.page.startSound(rate);
});
EM_JS(void, PageStopSound, (), {
  Module.page.stopSound();
});
// clang-format on

constexpr int kBytesPerPixel = 4;

std::int64_t PageMicroseconds() { return static_cast<std::int64_t>(PageMilliseconds() * 1000.0); }

class WebBackend;
WebBackend* soundOwner = nullptr;

class WebBackend : public Backend {
 public:
  explicit WebBackend(const Options& options)
      : views_(views::ViewNamed(options.view).value_or(views::View::None)) {}

  // The canvas takes its size from each frame shown; the rate paces a single step.
  void TakeDisplay(int /*width*/, int /*height*/, int refresh) override { refresh_ = refresh; }
  void RestoreDisplay() override {}

  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override {
    Show(views_.Compose(frame, record), flipNumber);
    bool changed = WaitRefresh();
    for (int i = 1; i < views::FrameViews::kSlowFactor && views_.Slow() && !views_.Paused(); ++i) {
      if (changed) Show(views_.Compose(frame, record), flipNumber);
      changed = WaitRefresh();
    }
    // Paused: the frame holds, drawn again when a view changes, until a step or the end of the pause.
    while (views_.Paused()) {
      if (views_.TakeStep()) {
        clock_.Advance(1'000'000 / refresh_);
        break;
      }
      if (changed) Show(views_.Compose(frame, record), flipNumber);
      changed = WaitRefresh();
    }
  }

  std::int32_t Ticks() override {
    // Milliseconds of the page's monotonic clock, standing still while paused and slow in slow
    // motion.
    return clock_.Ticks(PageMicroseconds());
  }
  std::uint32_t ClockSeed() override { return static_cast<std::uint32_t>(PageClockSeed()); }

  void CollectInput(std::deque<InputEvent>& queue, int /*flipsShown*/) override {
    TakeInput();
    while (!pending_.empty()) {
      queue.push_back(pending_.front());
      pending_.pop_front();
    }
  }
  bool CloseRequested() override { return false; }

  void StartSound(Mixer& mixer) override {
    mixer_ = &mixer;
    soundOwner = this;
    PageStartSound(Mixer::kRate);
  }
  void LockSound() override {}
  void UnlockSound() override {}
  void Finish() override {
    if (soundOwner == this) {
      PageStopSound();
      soundOwner = nullptr;
    }
  }
  ~WebBackend() override { Finish(); }

  // Mixes the next frames into the block the sound graph reads.
  const std::int16_t* Mix(int frames) {
    block_.resize(static_cast<std::size_t>(frames) * 2);
    mixer_->Mix(block_.data(), static_cast<std::size_t>(frames));
    return block_.data();
  }

 private:
  void Show(const Image& frame, int flipNumber) {
    // The frame's pixels are 0x00RRGGBB; the canvas takes R, G, B, A bytes.
    const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    rgba_.resize(count * kBytesPerPixel);
    for (std::size_t i = 0; i < count; ++i) {
      const Pixel p = frame.pixels[i];
      rgba_[i * 4] = static_cast<std::uint8_t>(p >> 16);
      rgba_[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
      rgba_[i * 4 + 2] = static_cast<std::uint8_t>(p);
      rgba_[i * 4 + 3] = 255;
    }
    PageShow(rgba_.data(), frame.width, frame.height, flipNumber);
  }

  // Hands control to the browser until its next refresh; true when a view changed meanwhile.
  bool WaitRefresh() {
    PageWaitForRefresh();
    viewsChanged_ = false;
    TakeInput();
    return viewsChanged_;
  }

  // The page's keys and clicks, held for the program; the views see every key first.
  void TakeInput() {
    int code = 0, x = 0, y = 0;
    for (int kind; (kind = PageNextInput(&code, &x, &y)) != 0;) {
      if (kind == 1) {
        pending_.push_back({InputEvent::Kind::Key, code, 0, 0});
        if (views_.OnKey(code)) {
          viewsChanged_ = true;
          clock_.SetRate(views_.ClockDivisor(), PageMicroseconds());
        }
      } else {
        pending_.push_back({InputEvent::Kind::Click, 0, x, y});
      }
    }
  }

  std::vector<std::uint8_t> rgba_;
  int refresh_ = 60;  // the display mode's, once it is taken
  std::deque<InputEvent> pending_;
  views::FrameViews views_;
  bool viewsChanged_ = false;
  views::PresentationClock clock_{PageMicroseconds()};
  Mixer* mixer_ = nullptr;
  std::vector<std::int16_t> block_;
};

}  // namespace

std::unique_ptr<Backend> MakeWindowBackend(const Options& options) {
  return std::make_unique<WebBackend>(options);
}

}  // namespace stackel

// Called by the page's sound graph while the program waits for a refresh: the next frames
// of stereo 16-bit sound, or null once the sound has stopped.
extern "C" EMSCRIPTEN_KEEPALIVE const std::int16_t* stackel_web_mix(int frames) {
  return stackel::soundOwner != nullptr ? stackel::soundOwner->Mix(frames) : nullptr;
}
