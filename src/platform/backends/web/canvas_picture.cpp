// The conversion from the program's 0x00RRGGBB pixels to the canvas's R, G, B, A bytes, four
// pixels at a time in WebAssembly SIMD, noting on the way whether the row changed.
#include "platform/backends/web/canvas_picture.h"

#include <wasm_simd128.h>

#include <algorithm>
#include <cstddef>

namespace stackel {
namespace {

// Bands of changed rows closer than this are put as one, as wide as both: each put has a
// cost of its own.
constexpr int kJoinGap = 8;

constexpr std::uint32_t kOpaque = 0xFF000000;

std::uint32_t CanvasWord(Pixel p) { return kOpaque | ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

// Columns [left, right) of a row that changed; empty when none did.
struct Changed {
  int left;
  int right;
};

// Converts one row into the canvas's words; gives the columns that changed, to four pixels.
Changed ConvertRow(const Pixel* in, std::uint32_t* out, int width) {
  const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(kOpaque));
  Changed changed{width, 0};
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const v128_t p = wasm_v128_load(in + x);
    // Bytes B, G, R, 0 of each pixel become R, G, B and an opaque alpha.
    const v128_t word =
        wasm_v128_or(wasm_i8x16_shuffle(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15), opaque);
    if (wasm_v128_any_true(wasm_v128_xor(word, wasm_v128_load(out + x)))) {
      changed.left = std::min(changed.left, x);
      changed.right = x + 4;
    }
    wasm_v128_store(out + x, word);
  }
  for (; x < width; ++x) {
    const std::uint32_t word = CanvasWord(in[x]);
    if (word != out[x]) {
      changed.left = std::min(changed.left, x);
      changed.right = x + 1;
    }
    out[x] = word;
  }
  return changed;
}

}  // namespace

void CanvasPicture::Update(const Image& picture) {
  bands_.clear();
  const bool resized = picture.width != width_ || picture.height != height_;
  if (resized) {
    width_ = picture.width;
    height_ = picture.height;
    // No pixel converts to 0: every row of the first picture counts as changed.
    words_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  }
  for (int y = 0; y < height_; ++y) {
    const Changed changed =
        ConvertRow(picture.Row(y), words_.data() + static_cast<std::size_t>(y) * width_, width_);
    if (changed.left >= changed.right) continue;
    if (!bands_.empty() && y - bands_.back().bottom < kJoinGap) {
      Band& band = bands_.back();
      band.bottom = y + 1;
      band.left = std::min(band.left, changed.left);
      band.right = std::max(band.right, changed.right);
    } else {
      bands_.push_back({y, y + 1, changed.left, changed.right});
    }
  }
}

}  // namespace stackel
