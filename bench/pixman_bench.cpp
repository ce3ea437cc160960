// The same frame composed with pixman: the key turned into alpha (premultiplied a8r8g8b8
// sprites, key pixels fully transparent), PIXMAN_OP_OVER onto an x8r8g8b8 back buffer, a
// nearest-pixel scaling transform for the ball, and a solid fill for the clear. No text.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <utility>
#include <vector>

#include "scene_frame.h"

namespace stackel::bench {
namespace {

constexpr Pixel kOpaque = 0xFF000000;

// An image that owns its pixel store for as long as pixman uses it.
struct PixmanPicture {
  std::vector<Pixel> store;
  pixman_image_t* image = nullptr;
  PixmanPicture(int width, int height, pixman_format_code_t format, std::vector<Pixel> pixels)
      : store(std::move(pixels)) {
    image = pixman_image_create_bits(format, width, height, store.data(),
                                     width * static_cast<int>(sizeof(Pixel)));
    if (image == nullptr) throw Failure("pixman_image_create_bits failed");
  }
  ~PixmanPicture() { pixman_image_unref(image); }
  PixmanPicture(const PixmanPicture&) = delete;
  PixmanPicture& operator=(const PixmanPicture&) = delete;
};

// Premultiplied: a key pixel becomes 0 (transparent black), any other pixel opaque.
std::vector<Pixel> KeyAsAlpha(const Image& picture) {
  std::vector<Pixel> pixels(picture.pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = picture.pixels[i] == kKey ? 0 : (picture.pixels[i] | kOpaque);
  }
  return pixels;
}

void PixmanFrame(benchmark::State& state, Pictures which) {
  const SceneFrame& frame = Frame(which);
  std::vector<std::unique_ptr<PixmanPicture>> sprites;
  for (const FrameBlit& blit : frame.blits) {
    const Image& picture = *blit.picture;
    sprites.push_back(
        std::make_unique<PixmanPicture>(picture.width, picture.height, PIXMAN_a8r8g8b8, KeyAsAlpha(picture)));
    if (blit.Stretched()) {
      // The transform maps destination pixels back into the source picture.
      pixman_transform_t scale;
      pixman_transform_init_scale(&scale,
                                  pixman_double_to_fixed(double(blit.source.right - blit.source.left) /
                                                         (blit.destination.right - blit.destination.left)),
                                  pixman_double_to_fixed(double(blit.source.bottom - blit.source.top) /
                                                         (blit.destination.bottom - blit.destination.top)));
      pixman_image_set_transform(sprites.back()->image, &scale);
      pixman_image_set_filter(sprites.back()->image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
  }
  const std::size_t screenPixels = static_cast<std::size_t>(render::kScreenWidth) * render::kScreenHeight;
  PixmanPicture buffers[2] = {
      {render::kScreenWidth, render::kScreenHeight, PIXMAN_x8r8g8b8, std::vector<Pixel>(screenPixels)},
      {render::kScreenWidth, render::kScreenHeight, PIXMAN_x8r8g8b8, std::vector<Pixel>(screenPixels)}};
  PixmanPicture* back = &buffers[0];
  PixmanPicture* front = &buffers[1];
  const pixman_color_t black{0, 0, 0, 0xFFFF};
  const pixman_rectangle16_t screen{0, 0, render::kScreenWidth, render::kScreenHeight};
  for (auto _ : state) {
    for (std::size_t i = 0; i < frame.blits.size(); ++i) {
      const FrameBlit& blit = frame.blits[i];
      pixman_image_composite32(PIXMAN_OP_OVER, sprites[i]->image, nullptr, back->image, blit.source.left,
                               blit.source.top, 0, 0, blit.destination.left, blit.destination.top,
                               blit.destination.right - blit.destination.left,
                               blit.destination.bottom - blit.destination.top);
    }
    benchmark::DoNotOptimize(back->store.data());
    std::swap(back, front);
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, back->image, &black, 1, &screen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(PixmanFrame, real, Pictures::Real)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanFrame, scattered, Pictures::Scattered)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackel::bench
