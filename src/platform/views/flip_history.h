// The history of the recent flips that the presentation keeps while the program runs: for
// each flip its frame record (the calls, as the step view reads them, with the state's values
// at the flip) and whether a click came after it. It holds at least the last ten seconds at
// the display's rate within a bound of memory, and nothing from before the last picture the
// program let go, since an older record may name a picture that is gone. The program never
// reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/frame_record.h"

namespace stackel::views {

struct KeptFlip {
  int flip = 0;
  FrameRecord record;
  bool clicked = false;  // a click was handed over after this flip
  std::size_t bytes = 0;
};

class FlipHistory {
 public:
  // The memory the kept flips may take at most, and how long a history they keep at least.
  static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;
  static constexpr int kSeconds = 10;

  explicit FlipHistory(int refresh = 60);
  // Keeps the flip at the rate of a display refreshed `refresh` times a second.
  void SetRefresh(int refresh);

  // Keeps the record of a flip just presented, dropping the oldest beyond the history's length
  // or budget, and all that came before a picture the program has let go since.
  void Keep(int flip, const FrameRecord& record);
  // Marks the newest flip as one after which a click was handed over.
  void MarkClick();

  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  int Oldest() const { return Empty() ? 0 : At(0).flip; }
  int Newest() const { return Empty() ? 0 : At(count_ - 1).flip; }
  // The kept flip of that number; null when it is not kept.
  const KeptFlip* Find(int flip) const;
  // The i-th kept flip, from the oldest.
  const KeptFlip& At(std::size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
  // The memory the history's records take, as their buffers are reserved.
  std::size_t Bytes() const { return bytes_; }

 private:
  void DropOldest(bool release);

  std::vector<KeptFlip> slots_;  // a ring, reused flip after flip
  std::size_t first_ = 0, count_ = 0;
  std::size_t bytes_ = 0;
};

// The memory a frame record takes, its buffers as reserved.
std::size_t RecordBytes(const FrameRecord& record);

}  // namespace stackel::views
