// Nearest-pixel scaling of the picture into its place in the window: which window rows show a
// picture row, and one picture row written out at the window's width. A whole factor writes
// each pixel k times (for the usual x2 four pixels at a time, each register interleaved with
// itself); any other size goes through a column map. Rows and columns follow OutputToPicture, so a click
// lands on the picture pixel that is shown under it.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/base/pixels.h"
#include "platform/views/letterbox.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stackel {

class PictureScaler {
 public:
  PictureScaler() = default;
  PictureScaler(const PixelRect& place, int picW, int picH)
      : placeH_(place.Height()), picW_(picW), picH_(picH) {
    if (picW <= 0 || picH <= 0 || place.Width() <= 0 || place.Height() <= 0) return;
    int factor = place.Width() / picW;
    if (factor >= 1 && place.Width() == picW * factor && place.Height() == picH * factor) {
      factor_ = factor;
      return;
    }
    columns_.resize(static_cast<std::size_t>(place.Width()));
    for (int x = 0; x < place.Width(); ++x) {
      columns_[static_cast<std::size_t>(x)] =
          static_cast<int>(static_cast<long long>(x) * picW / place.Width());
    }
  }

  // The first row of the place that shows picture row y; picture row y covers the place's
  // rows FirstRowOf(y) to FirstRowOf(y + 1) - 1, none when the picture is scaled down.
  int FirstRowOf(int y) const {
    if (picH_ <= 0) return 0;
    auto scaled = static_cast<long long>(y) * placeH_;
    return static_cast<int>((scaled + picH_ - 1) / picH_);
  }

  // Writes picture row `source` (picW pixels) as the place's placeW pixels.
  void ExpandRow(const Pixel* source, Pixel* destination) const {
    if (factor_ == 1) {
      std::memcpy(destination, source, static_cast<std::size_t>(picW_) * sizeof(Pixel));
    } else if (factor_ == 2) {
      ExpandRowTwice(source, destination);
    } else if (factor_ > 2) {
      for (int x = 0; x < picW_; ++x) {
        for (int copy = 0; copy < factor_; ++copy) *destination++ = source[x];
      }
    } else {
      for (int column : columns_) *destination++ = source[column];
    }
  }

 private:
  void ExpandRowTwice(const Pixel* source, Pixel* destination) const {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels in, each doubled by interleaving the register with itself, eight out.
    for (; x + 4 <= picW_; x += 4) {
      __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
      auto* out = reinterpret_cast<__m128i*>(destination + 2 * std::ptrdiff_t{x});
      _mm_storeu_si128(out, _mm_unpacklo_epi32(four, four));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(four, four));
    }
#endif
    for (; x < picW_; ++x) {
      const std::ptrdiff_t doubled = 2 * std::ptrdiff_t{x};
      destination[doubled] = destination[doubled + 1] = source[x];
    }
  }

  int placeH_ = 0, picW_ = 0, picH_ = 0;
  // The whole factor, or 0 when the place is not a whole multiple of the picture.
  int factor_ = 0;
  // The picture column under each column of the place, for a place that is not.
  std::vector<int> columns_;
};

}  // namespace stackel
