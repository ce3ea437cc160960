// Where the 640 x 480 picture lies in a window: scaled by the largest whole factor that fits,
// centred on black bars, and the way back from a window pixel to a picture pixel. Plain
// arithmetic, shared by the backends that show the picture in a window (desktop, Windows), so
// it can be checked on its own.
#pragma once

#include <algorithm>
#include <optional>

#include "platform/base/pixel_rect.h"

namespace stackel {

struct PicturePoint {
  int x = 0, y = 0;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// The picture's place in an output of outW x outH pixels. A whole factor keeps every picture
// pixel the same size; only an output smaller than the picture itself is scaled down, keeping
// the picture's proportions, since cropping it would hide part of the scene.
inline PixelRect FitPicture(int outW, int outH, int picW, int picH) {
  if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return {};
  int w = 0, h = 0;
  int factor = std::min(outW / picW, outH / picH);
  if (factor >= 1) {
    w = picW * factor;
    h = picH * factor;
  } else if (static_cast<long long>(outW) * picH <= static_cast<long long>(outH) * picW) {
    w = outW;
    h = std::max(1, static_cast<int>(static_cast<long long>(outW) * picH / picW));
  } else {
    h = outH;
    w = std::max(1, static_cast<int>(static_cast<long long>(outH) * picW / picH));
  }
  return PixelRect::Sized((outW - w) / 2, (outH - h) / 2, w, h);
}

// The picture pixel under output pixel (outX, outY), or nothing when it lies on the bars.
// Floor division, so that the pixel just left of or above the picture is not taken for 0.
inline std::optional<PicturePoint> OutputToPicture(const PixelRect& r, int outX, int outY, int picW,
                                                   int picH) {
  if (!r.Contains(outX, outY)) return std::nullopt;
  const int dx = outX - r.left, dy = outY - r.top;
  PicturePoint p{static_cast<int>(static_cast<long long>(dx) * picW / r.Width()),
                 static_cast<int>(static_cast<long long>(dy) * picH / r.Height())};
  return p;
}

}  // namespace stackel
