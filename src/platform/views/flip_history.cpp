// Keeping the recent flips in a ring of records that are assigned over, flip after flip, so
// that a steady scene reuses their buffers instead of allocating new ones.
#include "platform/views/flip_history.h"

#include <algorithm>

namespace stackel::views {

namespace {

std::size_t HeapBytes(const std::string& text) { return text.capacity() > 15 ? text.capacity() + 1 : 0; }

}  // namespace

std::size_t RecordBytes(const FrameRecord& record) {
  std::size_t bytes = sizeof(KeptFlip);
  bytes += record.blits.capacity() * sizeof(BlitRecord);
  for (const BlitRecord& blit : record.blits) bytes += HeapBytes(blit.source);
  bytes += record.calls.capacity() * sizeof(DrawCall);
  for (const DrawCall& call : record.calls) bytes += HeapBytes(call.text) + HeapBytes(call.font.name);
  if (record.start) bytes += record.start->pixels.capacity() * sizeof(Pixel);
  bytes += record.stateValues.capacity() * sizeof(double);
  bytes += record.scene.insetPlaces.capacity() * sizeof(PixelRect);
  return bytes;
}

FlipHistory::FlipHistory(int refresh) { SetRefresh(refresh); }

void FlipHistory::SetRefresh(int refresh) {
  // One flip more than the seconds hold, so that the flip shown and ten seconds before it fit.
  const std::size_t wanted = static_cast<std::size_t>(kSeconds * std::max(refresh, 1)) + 1;
  if (wanted == slots_.size()) return;
  std::vector<KeptFlip> kept;
  kept.reserve(wanted);
  for (std::size_t i = count_ > wanted ? count_ - wanted : 0; i < count_; ++i) {
    kept.push_back(std::move(slots_[(first_ + i) % slots_.size()]));
  }
  count_ = kept.size();
  kept.resize(wanted);
  slots_ = std::move(kept);
  first_ = 0;
  bytes_ = 0;
  for (const KeptFlip& slot : slots_) bytes_ += slot.bytes;
}

void FlipHistory::DropOldest(bool release) {
  KeptFlip& oldest = slots_[first_];
  if (release) {
    // Its buffers go too, and with them any picture of its own (the first frame's start).
    bytes_ -= oldest.bytes;
    oldest.record = FrameRecord{};
    oldest.bytes = 0;
  }
  first_ = (first_ + 1) % slots_.size();
  --count_;
}

void FlipHistory::Keep(int flip, const FrameRecord& record) {
  // The flips kept follow one another; after a gap (a scripted pause let one through) the
  // history begins again.
  if (count_ > 0 && flip != Newest() + 1) {
    while (count_ > 0) DropOldest(false);
  }
  while (count_ > 0 && At(count_ - 1).record.picturesLetGo != record.picturesLetGo) DropOldest(true);
  if (count_ == slots_.size()) DropOldest(false);
  KeptFlip& slot = slots_[(first_ + count_) % slots_.size()];
  ++count_;
  slot.flip = flip;
  slot.record = record;
  slot.clicked = false;
  // Every slot's buffers count, kept or waiting to be reused.
  bytes_ -= slot.bytes;
  slot.bytes = RecordBytes(slot.record);
  bytes_ += slot.bytes;
  while (bytes_ > kBudgetBytes && count_ > 1) DropOldest(true);
}

void FlipHistory::MarkClick() {
  if (count_ > 0) slots_[(first_ + count_ - 1) % slots_.size()].clicked = true;
}

const KeptFlip* FlipHistory::Find(int flip) const {
  if (Empty() || flip < Oldest() || flip > Newest()) return nullptr;
  // The kept flips are consecutive: a run counts every flip and the history keeps each.
  const KeptFlip& kept = At(static_cast<std::size_t>(flip - Oldest()));
  return kept.flip == flip ? &kept : nullptr;
}

}  // namespace stackel::views
