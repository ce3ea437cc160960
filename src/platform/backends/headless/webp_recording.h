// A recording of the pictures shown by a run of flips, encoded as they come into one animated
// WebP file. Lossy WebP keeps the sky's gradient smooth, where a 256-colour palette would
// band or dither it, and its frames store only the rectangle that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/pixels.h"

namespace stackel {

class WebpRecording {
 public:
  // Each frame is shown for one refresh of a display of refreshHz; width x height is the
  // size of every frame added.
  WebpRecording(std::string path, int width, int height, int refreshHz);
  ~WebpRecording();
  WebpRecording(const WebpRecording&) = delete;
  WebpRecording& operator=(const WebpRecording&) = delete;

  // Encodes the next frame; throws Failure naming the file when the encoder fails or the
  // frame's size differs.
  void Add(const Image& frame);
  // Writes the file: beside its name first, renamed to it when whole, so a failed write
  // never leaves a truncated file under that name. Throws Failure with the reason.
  void Write();

 private:
  // Where frame `index` starts, in ms: on the display's clock, floor(k * 1000 / HZ).
  int StartMs(int index) const;
  struct Encoder;
  std::string path_;
  int width_, height_, refreshHz_;
  int frames_ = 0;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace stackel
