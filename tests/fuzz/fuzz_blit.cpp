// Blits and fills between two small images with rectangles of any 32-bit values. Each image's
// pixel store runs on past its last row into guard pixels (and the sanitizer's red zones lie
// before it); neither the guards nor any destination pixel outside the destination rectangle
// may change, and a rejected call must change nothing. A keyed blit by the source's opaque
// runs must draw exactly what the per-pixel keyed blit draws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/raster/blit.h"

namespace {

constexpr stackel::Pixel kGuard = 0xDEADBEEF;
constexpr int kMaxSide = 64;
constexpr std::size_t kGuardPixels = 64;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t Take32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | TakeByte();
    return v;
  }
  std::uint8_t TakeByte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// An image with guard pixels after its width * height pixels, in the same allocation. Some
// pixels equal the key so that keyed paths are taken: runs of keyRun pixels, a third of them,
// from scattered single pixels to long runs.
stackel::Image GuardedImage(int width, int height, stackel::Pixel seed, int keyRun) {
  stackel::Image img(width, height);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    img.pixels[i] = static_cast<stackel::Pixel>(seed + i * 0x9E3779B1u) & 0xFFFFFF;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x / keyRun + y) % 3 == 0) img.At(x, y) = seed & 0xFFFFFF;
    }
  }
  img.pixels.resize(img.pixels.size() + kGuardPixels, kGuard);
  return img;
}

void CheckGuards(const stackel::Image& img) {
  for (std::size_t i = static_cast<std::size_t>(img.width) * img.height; i < img.pixels.size(); ++i) {
    if (img.pixels[i] != kGuard) std::abort();
  }
}

// Any 32-bit edges, or (by a flag) small edges around the image, so that valid rectangles
// and rectangles just past an edge come up often.
stackel::PixelRect TakeRect(Input& in) {
  auto edge = [&](bool small) {
    return small ? static_cast<std::int32_t>(in.TakeByte() % (kMaxSide + 3)) - 1
                 : static_cast<std::int32_t>(in.Take32());
  };
  bool small = (in.TakeByte() & 1) != 0;
  stackel::PixelRect r;
  r.left = edge(small);
  r.top = edge(small);
  r.right = edge(small);
  r.bottom = edge(small);
  return r;
}

bool Inside(const stackel::PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void CheckOutside(const stackel::Image& before, const stackel::Image& after, const stackel::PixelRect& rect,
                  bool drew) {
  if (after.width != before.width || after.height != before.height ||
      after.pixels.size() != before.pixels.size()) {
    std::abort();
  }
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      bool mayChange = drew && Inside(rect, x, y);
      if (!mayChange && before.At(x, y) != after.At(x, y)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  int dstWidth = in.TakeByte() % (kMaxSide + 1), dstHeight = in.TakeByte() % (kMaxSide + 1);
  int srcWidth = in.TakeByte() % (kMaxSide + 1), srcHeight = in.TakeByte() % (kMaxSide + 1);
  stackel::PixelRect dstRect = TakeRect(in);
  stackel::PixelRect srcRect = TakeRect(in);
  std::uint32_t keyBits = in.Take32();
  std::optional<stackel::Pixel> key;
  if (keyBits & 0x80000000u) key = keyBits & 0xFFFFFF;
  stackel::Pixel fillColor = in.Take32();
  const int keyRun = 1 + in.TakeByte() % 24;

  stackel::Image dst = GuardedImage(dstWidth, dstHeight, 0x123456, 1);
  stackel::Image src = GuardedImage(srcWidth, srcHeight, keyBits, keyRun);
  const stackel::Image srcBefore = src;
  const stackel::Image dstBefore = dst;

  bool drew = stackel::Blit(dst, dstRect, src, srcRect, key);
  CheckOutside(dstBefore, dst, dstRect, drew);
  CheckGuards(dst);
  if (src.pixels != srcBefore.pixels) std::abort();
  if (drew && key) {
    // A keyed blit never writes the key colour, so a key pixel in the destination
    // rectangle can only be one that was already there.
    for (int y = 0; y < dstHeight; ++y) {
      for (int x = 0; x < dstWidth; ++x) {
        if (dst.At(x, y) == *key && dstBefore.At(x, y) != *key) std::abort();
      }
    }
  }

  if (key) {
    stackel::Image byRuns = dstBefore;
    const stackel::OpaqueRuns runs(src, *key);
    if (stackel::Blit(byRuns, dstRect, src, srcRect, runs) != drew || byRuns.pixels != dst.pixels)
      std::abort();
  }

  const stackel::Image beforeFill = dst;
  bool filled = stackel::Fill(dst, dstRect, fillColor);
  CheckOutside(beforeFill, dst, dstRect, filled);
  CheckGuards(dst);
  if (filled) {
    for (int y = dstRect.top; y < dstRect.bottom; ++y) {
      for (int x = dstRect.left; x < dstRect.right; ++x) {
        if (dst.At(x, y) != fillColor) std::abort();
      }
    }
  }
  return 0;
}
