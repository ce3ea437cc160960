// The same frame composed with SDL2's software surfaces, as a user of that library would
// write it: a colour key on each sprite, SDL_BlitSurface, SDL_BlitScaled for the ball and
// SDL_FillRect for the clear. No text.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

#include "scene_frame.h"

namespace stackel::bench {
namespace {

// Our pixels are 0x00RRGGBB, which is SDL's RGB888 layout.
SDL_Surface* SurfaceOf(const Image& picture) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGB888);
  if (surface == nullptr) throw Failure(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                picture.Row(y), static_cast<std::size_t>(picture.width) * sizeof(Pixel));
  }
  return surface;
}

SDL_Rect SdlRect(const PixelRect& r) { return SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

void SdlFrame(benchmark::State& state, Pictures which) {
  const SceneFrame& frame = Frame(which);
  struct Sprite {
    SDL_Surface* surface;
    SDL_Rect source, destination;
    bool stretched;
  };
  std::vector<Sprite> sprites;
  for (const FrameBlit& blit : frame.blits) {
    SDL_Surface* surface = SurfaceOf(*blit.picture);
    SDL_SetColorKey(surface, SDL_TRUE, kKey);
    sprites.push_back(Sprite{surface, SdlRect(blit.source), SdlRect(blit.destination), blit.Stretched()});
  }
  SDL_Surface* back = SDL_CreateRGBSurfaceWithFormat(0, render::kScreenWidth, render::kScreenHeight, 32,
                                                     SDL_PIXELFORMAT_RGB888);
  SDL_Surface* front = SDL_CreateRGBSurfaceWithFormat(0, render::kScreenWidth, render::kScreenHeight, 32,
                                                      SDL_PIXELFORMAT_RGB888);
  for (auto _ : state) {
    for (Sprite& sprite : sprites) {
      // SDL may shorten the destination rectangle it is given, so each blit gets a fresh copy.
      SDL_Rect destination = sprite.destination;
      if (sprite.stretched) {
        SDL_BlitScaled(sprite.surface, &sprite.source, back, &destination);
      } else {
        SDL_BlitSurface(sprite.surface, &sprite.source, back, &destination);
      }
    }
    benchmark::DoNotOptimize(back->pixels);
    std::swap(back, front);
    SDL_FillRect(back, nullptr, 0);
    benchmark::ClobberMemory();
  }
  for (Sprite& sprite : sprites) SDL_FreeSurface(sprite.surface);
  SDL_FreeSurface(back);
  SDL_FreeSurface(front);
}
BENCHMARK_CAPTURE(SdlFrame, real, Pictures::Real)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SdlFrame, scattered, Pictures::Scattered)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace stackel::bench
