// The headless backend: a virtual display whose clock moves only at flips, scripted input,
// screenshots of chosen flips and a recording of the mixed sound in step with the clock.
#include "platform/backends/headless/headless_backend.h"

#include <algorithm>

#include "platform/backends/headless/frame_capture.h"
#include "platform/engine/checked_values.h"
#include "platform/engine/host_close.h"
#include "platform/formats/png_writer.h"
#include "platform/sound/mixer.h"

namespace stackel {

HeadlessBackend::HeadlessBackend(const Options& options)
    : Presentation(options, Run::Scripted), options_(options) {
  // Scripted input is handed over in flip order, and in command-line order within a flip.
  auto byFlip = [](const auto& a, const auto& b) { return a.afterFlip < b.afterFlip; };
  std::stable_sort(options_.keys.begin(), options_.keys.end(), byFlip);
  std::stable_sort(options_.clicks.begin(), options_.clicks.end(), byFlip);
}

void HeadlessBackend::RestoreDisplay() {
  // The shown picture belonged to the primary surface, which is gone by now.
  shown_ = &blank_;
}

void HeadlessBackend::Present(const Image& frame, int flipNumber, const FrameRecord& record) {
  flips_ = flipNumber;
  shown_ = &frame;
  if (options_.capture && options_.capture->flip == flipNumber) {
    CaptureAsked asked;
    for (const ScheduledEdit& edit : options_.edits) asked.edits.push_back(edit.edit);
    for (const ScheduledPixel& pixel : options_.pixels) asked.pixels.emplace_back(pixel.x, pixel.y);
    // The replay draws the frame's texts again with a renderer of the capture's own.
    TextRenderer text;
    WriteCapture(options_.capture->dir, flipNumber, frame, record, text, asked);
  }
  Presentation::Present(frame, flipNumber, record);
  FinishRecording(flipNumber);
}

void HeadlessBackend::ShowPicture(const Image& picture, int flipNumber) {
  lastPicture_ = &picture;
  WriteScreenshots(picture, flipNumber);
  if (options_.recording) Record(picture, flipNumber);
  if (mixClock_) MixUpTo(ElapsedMs());
}

bool HeadlessBackend::WaitRefresh() {
  if (options_.recording && lastPicture_ != nullptr) Record(*lastPicture_, flips_);
  return false;
}

bool HeadlessBackend::CloseRequested() {
  const bool framesDone = options_.frames && flips_ >= *options_.frames;
  return framesDone || CloseSignals::Raised().load() || HostAsksToClose();
}

void HeadlessBackend::WriteScreenshots(const Image& picture, int flipNumber) {
  for (const auto& shot : options_.screenshots) {
    if (shot.flip == flipNumber) WritePng(shot.path, picture);
  }
}

std::int64_t HeadlessBackend::ElapsedMs() const {
  // The virtual display's refreshes so far, floor(k * 1000 / HZ) ms after the start.
  return static_cast<std::int64_t>(flips_) * 1000 / options_.refresh;
}

std::int64_t HeadlessBackend::RealTimeUs() {
  // tick-start + floor(k * 1000 / HZ) ms; the tick counter wraps it as a signed 32-bit value.
  return (static_cast<std::int64_t>(options_.tickStart) + ElapsedMs()) * 1000;
}

std::uint32_t HeadlessBackend::ClockSeed() { return static_cast<std::uint32_t>(Ticks()); }

void HeadlessBackend::TakeInput(std::vector<views::Input>& arrived, int flipsShown) {
  // Keys and clicks scripted for the same flip keep their own order, keys first.
  while (nextKey_ < options_.keys.size() && options_.keys[nextKey_].afterFlip <= flipsShown) {
    arrived.push_back(views::Input::Typed(options_.keys[nextKey_].code));
    ++nextKey_;
  }
  while (nextClick_ < options_.clicks.size() && options_.clicks[nextClick_].afterFlip <= flipsShown) {
    const auto& c = options_.clicks[nextClick_];
    arrived.push_back(views::Input::Click(c.x, c.y));
    ++nextClick_;
  }
}

void HeadlessBackend::StartSound(Mixer& mixer) {
  mixClock_ = std::make_unique<MixClock>(mixer);
  if (!options_.audioOut.empty()) recording_ = std::make_unique<WavRecorder>(options_.audioOut, Mixer::kRate);
}

void HeadlessBackend::MixUpTo(std::int64_t elapsedMs) {
  // Without a recording nobody listens, but the voices still move on with the clock.
  MixClock::Listener heard;
  if (recording_)
    heard = [this](const std::int16_t* samples, std::size_t frames) { recording_->Append(samples, frames); };
  mixClock_->MixUpTo(MixClock::FramesDue(elapsedMs, 1000), heard);
}

void HeadlessBackend::Record(const Image& frame, int flipNumber) {
  const ScheduledRecording& wanted = *options_.recording;
  if (animationWritten_ || flipNumber < wanted.from || flipNumber > wanted.to) return;
  if (!animation_) {
    animation_ = std::make_unique<WebpRecording>(wanted.path, frame.width, frame.height, options_.refresh);
  }
  animation_->Add(frame);
}

void HeadlessBackend::FinishRecording(int flipNumber) {
  if (!options_.recording || animationWritten_ || flipNumber != options_.recording->to) return;
  // Written once, when its last flip has been shown (like a screenshot, never for a run that
  // ends before); the recorder goes with its frames even when writing fails.
  animationWritten_ = true;
  std::unique_ptr<WebpRecording> animation = std::move(animation_);
  if (animation) animation->Write();
}

void HeadlessBackend::Finish() {
  if (finished_) return;
  finished_ = true;
  if (recording_) recording_->Finish();
}

}  // namespace stackel
