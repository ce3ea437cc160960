// The web backend: thin calls into the page's script (Module.page), which owns the canvas,
// the input queue and the sound graph. A flip hands control back to the browser until its
// next refresh (the build's ASYNCIFY lets the program's loops wait there); the sound graph
// calls back into stackel_web_mix for each block it plays. The presentation's live run
// (presentation.h) does the rest, as on the desktop: the views over the frame, their pause,
// step and slow motion, the program's tick counter on the page's clock.
//   Keys (views/keys.h): every one of the table's, which the page gives as codes (a key's
//   character, or views::PageCodeOf's for those without one), mapped in KeyOfPage; a call of
//   the source panel's list and a flip of the timeline's slider come as inputs of their own.
//   The timeline is the page's (web/page/timeline.js), told while paused: the picture draws
//   no strip.
//   Closing: when the page asks (Module.hostCloseState, host_close.h), to start another run.
//   Features: none here; full screen (Alt+Enter, left by Escape) and the sound off and on (M)
//   are the page's own, done in its key handler, where the browser allows full screen.
#include "platform/backends/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/web/canvas_picture.h"
#include "platform/engine/host_close.h"
#include "platform/raster/text.h"
#include "platform/sound/mixer.h"
#include "platform/views/frame_calls.h"
#include "platform/views/frame_edits.h"
#include "platform/views/frame_words.h"
#include "platform/views/keys.h"
#include "platform/views/presentation.h"
#include "platform/views/timeline.h"

namespace stackel {
namespace {

// clang-format off
// The picture's words and its changed bands (top, bottom, left, right: rows [top, bottom) in
// columns [left, right)) stay in the module's memory.
EM_JS(void, PageShow, (const std::uint32_t* rgba, int width, int height, const std::int32_t* bands, int bandCount,
                       int flip), {
  Module.page.show(HEAPU8.buffer, rgba, width, height, HEAP32.subarray(bands >> 2, (bands >> 2) + 4 * bandCount),
                   flip);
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
  const kinds = { key: 1, click: 2, call: 3, flip: 4 };
  HEAP32[code >> 2] = (event.kind === "call" ? event.index : event.kind === "flip" ? event.flip : event.code) || 0;
  HEAP32[x >> 2] = event.x || 0;
  HEAP32[y >> 2] = event.y || 0;
  return kinds[event.kind] || 1;
});
EM_JS(void, PageShowCalls, (const char* json), {
  if (Module.page.showCalls) Module.page.showCalls(UTF8ToString(json));
});
EM_JS(void, PageViews, (const char* view, int help, int paused, int slow, int stepping, const char* screen,
                       const char* description), {
  if (Module.page.views) {
    Module.page.views({ view: UTF8ToString(view), help: !!help, paused: !!paused, slow: !!slow, stepping: !!stepping,
                        screen: UTF8ToString(screen), description: UTF8ToString(description) });
  }
});
// The timeline while paused, or null when no longer; the series (copied out of the module's
// memory: the layer and the size as doubles, NaN for none, and the marks) only when count >= 0.
EM_JS(void, PageTimeline, (const char* text, int oldest, int newest, int shown, const double* layer,
                           const double* size, const std::uint8_t* marks, int count), {
  if (!Module.page.timeline) return;
  const series = count < 0 ? null : {
    layer: HEAPF64.slice(layer >> 3, (layer >> 3) + count),
    size: HEAPF64.slice(size >> 3, (size >> 3) + count),
    marks: HEAPU8.slice(marks, marks + count),
  };
  Module.page.timeline(text ? { text: UTF8ToString(text), oldest, newest, shown, series } : null);
});
EM_JS(void, PageSoundStarted, (const char* caption, int pan), {
  if (Module.page.soundStarted) Module.page.soundStarted(UTF8ToString(caption), pan);
});
EM_JS(void, PageStartSound, (int rate), {
  Module.page.startSound(rate);
});
EM_JS(void, PageStopSound, (), {
  Module.page.stopSound();
});
// clang-format on

std::int64_t PageMicroseconds() { return static_cast<std::int64_t>(PageMilliseconds() * 1000.0); }

class WebBackend;
WebBackend* soundOwner = nullptr;

class WebBackend : public views::Presentation {
 public:
  explicit WebBackend(const Options& options) : Presentation(options, Run::Live) { ShowTimelineElsewhere(); }

  void RestoreDisplay() override {}
  std::uint32_t ClockSeed() override { return static_cast<std::uint32_t>(PageClockSeed()); }
  // The page closes a run to start another (a saved run opened while one goes on).
  bool CloseRequested() override { return HostAsksToClose(); }

  void StartSound(Mixer& mixer) override {
    mixer_ = &mixer;
    soundOwner = this;
    PageStartSound(Mixer::kRate);
  }
  void SoundStarted(const std::string& buffer, std::int32_t panHundredthsDb) override {
    const std::string caption = views::SoundCaption(buffer, panHundredthsDb);
    if (!caption.empty()) PageSoundStarted(caption.c_str(), panHundredthsDb);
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
  // The canvas takes its size from each picture shown.
  void OpenDisplay(int /*width*/, int /*height*/, int /*refresh*/) override {}

  void ShowPicture(const Image& picture, int flipNumber) override {
    canvas_.Update(picture);
    const auto& bands = canvas_.Bands();
    PageShow(canvas_.Words(), picture.width, picture.height, bands.empty() ? nullptr : &bands.front().top,
             static_cast<int>(bands.size()), flipNumber);
    PageWaitForRefresh();
  }

  // The page's source panel follows the step view, or the x-ray's blits: the frame's calls
  // and the one shown. Told nothing while neither is on.
  void Composed(const views::FrameViews& views, const Image& frame, int flipNumber,
                const FrameRecord& record) override {
    TellViews(views, record);
    TellTimeline(views);
    const bool stepping = views.Stepping();
    if (!stepping && views.view() != views::View::XRay) {
      if (callsShown_) PageShowCalls("null");
      callsShown_ = false;
      return;
    }
    callsShown_ = true;
    // With the step view's edits, "shown" is the place in the order drawn and "call" the
    // call standing there as recorded; "pixel" the history of the pixel it was asked about.
    const std::vector<FrameEdit>& edits = views.StepEdits();
    const EditedFrame edited = ApplyEdits(record, stepping ? edits : std::vector<FrameEdit>{});
    const std::size_t shown = views.StepShown(record.calls.size());
    std::string json = "{\"shown\": ";
    json += stepping ? std::to_string(shown) : std::string("null");
    json += ", \"call\": ";
    json += stepping && shown < edited.recorded.size() ? std::to_string(edited.recorded[shown]) : "null";
    json += ", \"frame\": ";
    json += CallsJson(flipNumber, frame, record, stepping ? edits : std::vector<FrameEdit>{});
    const auto pixel = views.StepPixel();
    if (stepping && pixel && pixel->first < frame.width && pixel->second < frame.height) {
      if (!text_) text_ = std::make_unique<TextRenderer>();
      const PixelHistories histories(edited, frame.width, frame.height, *text_);
      json += ", \"pixel\": {\"x\": " + std::to_string(pixel->first) +
              ", \"y\": " + std::to_string(pixel->second) +
              ", \"history\": " + PixelHistoryJson(histories.At(pixel->first, pixel->second)) + "}";
    }
    json += '}';
    PageShowCalls(json.c_str());
  }

  // What the page says of the picture and shows on its controls: the views' state, which
  // screen is on (the scene, or a title screen: the one after the scene is the goodbye) and
  // the frame in words; told when any of it changes.
  struct Told {
    views::View view = views::View::None;
    bool help = false, paused = false, slow = false, stepping = false;
    std::string screen, description;
    bool operator==(const Told&) const = default;
  };
  void TellViews(const views::FrameViews& views, const FrameRecord& record) {
    Told now{views.view(), views.HelpShown(), views.Paused(), views.Slow(), views.Stepping(), {}, {}};
    const bool title = views::ShowsTitleScreen(record);
    sceneShown_ = sceneShown_ || !title;
    now.screen = !title ? "scene" : sceneShown_ ? "goodbye" : "title";
    now.description = views::DescribeFrame(record);
    if (told_ && *told_ == now) return;
    told_ = now;
    const char* view = now.view == views::View::XRay       ? "xray"
                       : now.view == views::View::Exploded ? "exploded"
                                                           : "none";
    PageViews(view, now.help, now.paused, now.slow, now.stepping, now.screen.c_str(),
              now.description.c_str());
  }

  // The page's timeline while paused: where the flip shown stands among the kept flips, and
  // their series (views::TimelineSeriesOf) when it is new or changed; null once when the
  // pause ends. Told nothing while the demo runs.
  void TellTimeline(const views::FrameViews& views) {
    const views::FlipHistory& kept = history();
    if (!views.Paused() || kept.Empty()) {
      if (timelineShown_) PageTimeline(nullptr, 0, 0, 0, nullptr, nullptr, nullptr, -1);
      timelineShown_ = false;
      return;
    }
    // The series changes only with the flips kept and a click after the newest: the older
    // flips' records and clicks stay as they were kept.
    const int newest = kept.Newest();
    const SeriesKey key{kept.Oldest(), newest, kept.At(kept.Size() - 1).clicked};
    const bool changed = !timelineShown_ || key != seriesKey_;
    if (changed) series_ = views::TimelineSeriesOf(kept, newest);
    seriesKey_ = key;
    timelineShown_ = true;
    const views::HistoryPlace place{&kept, ShownFromHistory() != 0 ? ShownFromHistory() : newest, newest};
    PageTimeline(views::HistoryPlaceText(place).c_str(), key.oldest, newest, place.shown,
                 series_.layer.data(), series_.size.data(), series_.marks.data(),
                 changed ? static_cast<int>(series_.Count()) : -1);
  }

  // Hands control to the browser until its next refresh; the canvas keeps its picture.
  bool WaitRefresh() override {
    PageWaitForRefresh();
    return false;
  }

  std::int64_t RealTimeUs() override { return PageMicroseconds(); }

  // The page's keys, clicks and calls asked for, in the order they came.
  void TakeInput(std::vector<views::Input>& arrived, int /*flipsShown*/) override {
    int code = 0, x = 0, y = 0;
    for (int kind; (kind = PageNextInput(&code, &x, &y)) != 0;) {
      if (kind == 1) arrived.push_back(KeyOfPage(code));
      if (kind == 2) arrived.push_back(views::Input::Click(x, y));
      if (kind == 3 && code >= 0) arrived.push_back(views::Input::GoToCall(static_cast<std::size_t>(code)));
      if (kind == 4) arrived.push_back(views::Input::GoToFlip(code));
    }
  }

  // The page's one mapping: a key's code as the page gives it (views::PageCodeOf) into the
  // presentation's keys.
  static views::Input KeyOfPage(int code) {
    if (code < 0) {
      for (const views::KeyRow& row : views::Keys()) {
        if (views::PageCodeOf(row.key) == code) return views::Input::Named(row.key);
      }
    }
    return views::Input::Typed(code);
  }

  CanvasPicture canvas_;
  bool callsShown_ = false;
  std::unique_ptr<TextRenderer> text_;  // for a pixel's history: the texts' inked pixels
  bool sceneShown_ = false;
  std::optional<Told> told_;
  struct SeriesKey {
    int oldest = 0, newest = 0;
    bool clicked = false;
    bool operator==(const SeriesKey&) const = default;
  };
  bool timelineShown_ = false;
  SeriesKey seriesKey_;           // the kept flips of the series the page's timeline was told
  views::TimelineSeries series_;  // and the series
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
