// Where the 640 x 480 picture lies in a window: scaled by the largest whole factor that fits,
// centred on black bars, and the way back from a window pixel to a picture pixel. Plain
// arithmetic, shared by the backends that show the picture in a window (desktop, Windows), so
// it can be checked on its own.
#pragma once

#include <algorithm>
#include <optional>

namespace stackel {

struct PictureRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

struct PicturePoint {
  int x = 0, y = 0;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// The picture's place in an output of outW x outH pixels. A whole factor keeps every picture
// pixel the same size; only an output smaller than the picture itself is scaled down, keeping
// the picture's proportions, since cropping it would hide part of the scene.
inline PictureRect FitPicture(int outW, int outH, int picW, int picH) {
  PictureRect r;
  if (outW <= 0 || outH <= 0 || picW <= 0 || picH <= 0) return r;
  int factor = std::min(outW / picW, outH / picH);
  if (factor >= 1) {
    r.w = picW * factor;
    r.h = picH * factor;
  } else if (static_cast<long long>(outW) * picH <= static_cast<long long>(outH) * picW) {
    r.w = outW;
    r.h = std::max(1, static_cast<int>(static_cast<long long>(outW) * picH / picW));
  } else {
    r.h = outH;
    r.w = std::max(1, static_cast<int>(static_cast<long long>(outH) * picW / picH));
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

// The picture pixel under output pixel (outX, outY), or nothing when it lies on the bars.
// Floor division, so that the pixel just left of or above the picture is not taken for 0.
inline std::optional<PicturePoint> OutputToPicture(const PictureRect& r, int outX, int outY, int picW,
                                                   int picH) {
  if (r.w <= 0 || r.h <= 0) return std::nullopt;
  int dx = outX - r.x, dy = outY - r.y;
  if (dx < 0 || dy < 0 || dx >= r.w || dy >= r.h) return std::nullopt;
  PicturePoint p{static_cast<int>(static_cast<long long>(dx) * picW / r.w),
                 static_cast<int>(static_cast<long long>(dy) * picH / r.h)};
  return p;
}

}  // namespace stackel
