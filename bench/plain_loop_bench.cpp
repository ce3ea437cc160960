// The same frame composed with the loop a user writes first: one pixel at a time, the key
// tested with a branch, the stretch worked out per pixel. No text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

#include "scene_frame.h"

namespace stackel::bench {
namespace {

void PlainBlit(Image& back, const FrameBlit& blit) {
  const PixelRect& d = blit.destination;
  const PixelRect& s = blit.source;
  const int wide = d.right - d.left, high = d.bottom - d.top;
  const int sourceWide = s.right - s.left, sourceHigh = s.bottom - s.top;
  for (int y = 0; y < high; ++y) {
    const Pixel* in = blit.picture->Row(s.top + y * sourceHigh / high);
    Pixel* out = back.Row(d.top + y) + d.left;
    for (int x = 0; x < wide; ++x) {
      const Pixel p = in[s.left + x * sourceWide / wide];
      if (p != kKey) out[x] = p;
    }
  }
}

void PlainLoopFrame(benchmark::State& state, Pictures which) {
  const SceneFrame& frame = Frame(which);
  Image buffers[2] = {Image(render::kScreenWidth, render::kScreenHeight),
                      Image(render::kScreenWidth, render::kScreenHeight)};
  Image* back = &buffers[0];
  Image* front = &buffers[1];
  for (auto _ : state) {
    for (const FrameBlit& blit : frame.blits) PlainBlit(*back, blit);
    benchmark::DoNotOptimize(back->pixels.data());
    std::swap(back, front);
    std::fill(back->pixels.begin(), back->pixels.end(), Pixel{0});
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(PlainLoopFrame, real, Pictures::Real)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlainLoopFrame, scattered, Pictures::Scattered)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackel::bench
