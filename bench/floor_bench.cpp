// The memory floor of a frame: each blit's bytes copied row by row into its destination area,
// the flip as a swap of two back buffers, and the clear as one memset. No composition can move
// the frame's bytes in less.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>

#include "scene_frame.h"

namespace stackel::bench {
namespace {

void Floor(benchmark::State& state) {
  const SceneFrame& frame = Frame(Pictures::Real);
  Image buffers[2] = {Image(render::kScreenWidth, render::kScreenHeight),
                      Image(render::kScreenWidth, render::kScreenHeight)};
  Image* back = &buffers[0];
  Image* front = &buffers[1];
  for (auto _ : state) {
    for (const FrameBlit& blit : frame.blits) {
      const std::size_t rowBytes =
          static_cast<std::size_t>(blit.destination.right - blit.destination.left) * sizeof(Pixel);
      for (int y = 0; y < blit.destination.bottom - blit.destination.top; ++y) {
        std::memcpy(back->Row(blit.destination.top + y) + blit.destination.left,
                    blit.picture->Row(blit.source.top + y) + blit.source.left, rowBytes);
      }
    }
    benchmark::DoNotOptimize(back->pixels.data());
    std::swap(back, front);
    std::memset(back->pixels.data(), 0, back->pixels.size() * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes(frame)));
}
BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackel::bench
