// Edits of a recorded frame, for the learner to try what the order of the calls and the
// colour keys do: leave a call out (and bring it back), draw a blit without its colour key,
// move a call to another place in the order. They change a copy of the frame's record, which
// is then drawn as any record is (frame_replay.h); the program's own frame, picture and
// surfaces are never touched. And a pixel's history: what every call of a frame did to one
// pixel, in the order drawn.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/failure.h"
#include "platform/base/pixels.h"
#include "platform/engine/frame_record.h"
#include "platform/engine/run_options.h"
#include "platform/raster/text.h"

namespace stackel {

// "off:3", "nokey:5", "move:5:2"; the text as the command line and the views write it.
std::string EditText(const FrameEdit& edit);

// A frame with edits applied: its record (calls in the order drawn) and, for each place in
// that order, which recorded call stands there and how it was edited. Off and NoKey toggle:
// the same edit twice undoes itself.
struct EditedFrame {
  FrameRecord record;                 // blits keep their pictures' pointers: valid while the frame's are
  std::vector<std::size_t> recorded;  // place -> recorded call, from 0
  std::vector<bool> off, unkeyed;     // place -> left out; drawn without its key

  // The place (from 0) where recorded call `call` (from 0) is drawn.
  std::size_t PlaceOf(std::size_t call) const;
};

// The record with the edits applied in order. Throws UsageFailure for a call or place past
// the frame's calls (an edit asked of a run that the frame cannot take).
EditedFrame ApplyEdits(const FrameRecord& record, const std::vector<FrameEdit>& edits);

// What one call did to one pixel.
struct PixelStep {
  enum class Outcome { Written, Key, Outside };
  std::size_t call = 0;  // the recorded call, from 0
  Pixel before = 0, after = 0;
  Outcome outcome = Outcome::Outside;
};

const char* OutcomeName(PixelStep::Outcome outcome);  // "written", "key", "outside"

// Every pixel's history of one (edited) frame of width x height: the pictures after each call
// are drawn once, so that asking many pixels costs little.
class PixelHistories {
 public:
  PixelHistories(EditedFrame frame, int width, int height, TextRenderer& text);
  // The steps of pixel (x, y), in the order drawn; empty outside the frame.
  std::vector<PixelStep> At(int x, int y) const;
  // The picture after every call, with the edits.
  const Image& Final() const { return after_.back(); }

 private:
  EditedFrame frame_;         // its own copy: the pictures it points to must outlive it, the record need not
  std::vector<Image> after_;  // after_[0]: before the first call; after_[i]: after place i - 1
  std::vector<Image> inked_;  // per place: non-zero where a text call inks (empty for others)
};

// One pixel's history as JSON: [{"call": K, "before": [r, g, b], "after": [r, g, b],
// "outcome": "written"}, ...] with K from 1.
std::string PixelHistoryJson(const std::vector<PixelStep>& steps);

// "pixel-X-Y.json", the file of a capture that holds pixel (x, y)'s history.
std::string PixelFileName(int x, int y);

// The place (from 0) of the last step that wrote the pixel; steps.size() when none did.
std::size_t FinalWriter(const std::vector<PixelStep>& steps);

}  // namespace stackel
