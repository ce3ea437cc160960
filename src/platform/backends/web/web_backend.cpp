// The web backend: thin calls into the page's script (Module.page), which owns the canvas,
// the input queue and the sound graph. A flip hands control back to the browser until its
// next refresh (the build's ASYNCIFY lets the program's loops wait there); the sound graph
// calls back into stackel_web_mix for each block it plays.
#include "platform/backends/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/sound/mixer.h"

namespace stackel {
namespace {

// clang-format off
EM_JS(void, PageShow, (const std::uint8_t* rgba, int width, int height), {
  Module.page.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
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

class WebBackend;
WebBackend* soundOwner = nullptr;

class WebBackend : public Backend {
 public:
  void TakeDisplay(int width, int height, int /*refresh*/) override {
    rgba_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel, 0);
  }
  void RestoreDisplay() override {}

  void Present(const Image& frame, int /*flipNumber*/) override {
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
    PageShow(rgba_.data(), frame.width, frame.height);
    PageWaitForRefresh();
  }

  std::int32_t Ticks() override {
    // Milliseconds of the page's monotonic clock, wrapping every 2^32 as the desktop's does.
    const auto ms = static_cast<std::uint64_t>(PageMilliseconds());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
  }
  std::uint32_t ClockSeed() override { return static_cast<std::uint32_t>(PageClockSeed()); }

  void CollectInput(std::deque<InputEvent>& queue, int /*flipsShown*/) override {
    int code = 0, x = 0, y = 0;
    for (int kind; (kind = PageNextInput(&code, &x, &y)) != 0;) {
      if (kind == 1) {
        queue.push_back({InputEvent::Kind::Key, code, 0, 0});
      } else {
        queue.push_back({InputEvent::Kind::Click, 0, x, y});
      }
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
  std::vector<std::uint8_t> rgba_;
  Mixer* mixer_ = nullptr;
  std::vector<std::int16_t> block_;
};

}  // namespace

std::unique_ptr<Backend> MakeWebBackend(const Options& /*options*/) { return std::make_unique<WebBackend>(); }

}  // namespace stackel

// Called by the page's sound graph while the program waits for a refresh: the next frames
// of stereo 16-bit sound, or null once the sound has stopped.
extern "C" EMSCRIPTEN_KEEPALIVE const std::int16_t* stackel_web_mix(int frames) {
  return stackel::soundOwner != nullptr ? stackel::soundOwner->Mix(frames) : nullptr;
}
