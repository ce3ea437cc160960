// The headless backend: a virtual display whose clock moves only at flips, scripted input,
// screenshots of chosen flips and a recording of the mixed sound in step with the clock.
#include "platform/backends/headless/headless_backend.h"

#include <algorithm>

#include "platform/engine/checked_values.h"
#include "platform/formats/png_writer.h"
#include "platform/formats/wav.h"
#include "platform/sound/mixer.h"

namespace stackel {

HeadlessBackend::HeadlessBackend(const Options& options) : options_(options) {
  // Scripted input is handed over in flip order, and in command-line order within a flip.
  auto byFlip = [](const auto& a, const auto& b) { return a.afterFlip < b.afterFlip; };
  std::stable_sort(options_.keys.begin(), options_.keys.end(), byFlip);
  std::stable_sort(options_.clicks.begin(), options_.clicks.end(), byFlip);
}

void HeadlessBackend::TakeDisplay(int /*width*/, int /*height*/, int /*refresh*/) { displayTaken_ = true; }

void HeadlessBackend::RestoreDisplay() { displayTaken_ = false; }

void HeadlessBackend::Present(const Image& frame, int flipNumber) {
  flips_ = flipNumber;
  shown_ = &frame;
  for (const auto& shot : options_.screenshots) {
    if (shot.flip == flipNumber) WritePng(shot.path, frame);
  }
  if (options_.recording) Record(frame, flipNumber);
  if (mixer_) MixUpTo(static_cast<std::int64_t>(flips_) * 1000 / options_.refresh);
}

std::int32_t HeadlessBackend::Ticks() {
  // tick-start + floor(k * 1000 / HZ), wrapping as a signed 32-bit value.
  std::int64_t elapsed = static_cast<std::int64_t>(flips_) * 1000 / options_.refresh;
  auto wrapped = static_cast<std::uint32_t>(static_cast<std::int64_t>(options_.tickStart) + elapsed);
  return static_cast<std::int32_t>(wrapped);
}

std::uint32_t HeadlessBackend::ClockSeed() { return static_cast<std::uint32_t>(Ticks()); }

void HeadlessBackend::CollectInput(std::deque<InputEvent>& queue, int flipsShown) {
  // Keys and clicks scripted for the same flip keep their own order, keys first.
  while (nextKey_ < options_.keys.size() && options_.keys[nextKey_].afterFlip <= flipsShown) {
    queue.push_back({InputEvent::Kind::Key, options_.keys[nextKey_].code, 0, 0});
    ++nextKey_;
  }
  while (nextClick_ < options_.clicks.size() && options_.clicks[nextClick_].afterFlip <= flipsShown) {
    const auto& c = options_.clicks[nextClick_];
    queue.push_back({InputEvent::Kind::Click, 0, c.x, c.y});
    ++nextClick_;
  }
}

void HeadlessBackend::StartSound(Mixer& mixer) { mixer_ = &mixer; }

void HeadlessBackend::MixUpTo(std::int64_t elapsedMs) {
  auto target = static_cast<std::size_t>(elapsedMs * Mixer::kRate / 1000);
  if (target <= mixedFrames_) return;
  std::size_t frames = target - mixedFrames_;
  if (options_.audioOut.empty()) {
    // Nobody listens, but the voices still move on with the clock.
    scratch_.resize(frames * 2);
    mixer_->Mix(scratch_.data(), frames);
  } else {
    std::size_t start = mixed_.size();
    mixed_.resize(start + frames * 2);
    mixer_->Mix(mixed_.data() + start, frames);
  }
  mixedFrames_ = target;
}

void HeadlessBackend::Record(const Image& frame, int flipNumber) {
  const ScheduledRecording& wanted = *options_.recording;
  if (recorded_ || flipNumber < wanted.from || flipNumber > wanted.to) return;
  if (!recording_) {
    recording_ = std::make_unique<WebpRecording>(wanted.path, frame.width, frame.height, options_.refresh);
  }
  recording_->Add(frame);
  if (flipNumber == wanted.to) {
    // Written once, when its last flip is shown (like a screenshot, never for a run that
    // ends before); the recorder goes with its frames even when writing fails.
    recorded_ = true;
    std::unique_ptr<WebpRecording> recording = std::move(recording_);
    recording->Write();
  }
}

void HeadlessBackend::Finish() {
  if (!options_.audioOut.empty() && !finished_) WriteWavFile(options_.audioOut, Mixer::kRate, mixed_);
  finished_ = true;
}

}  // namespace stackel
