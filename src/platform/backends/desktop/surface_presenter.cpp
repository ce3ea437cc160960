// The desktop's picture without a GPU: the frame scaled by our own loop into the window's
// surface, and only the rows that changed since the last flip drawn and sent to the display.
// The black bars are filled when the window's geometry changes, not every frame.
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/desktop/presenter.h"
#include "platform/backends/desktop/scaler.h"
#include "platform/engine/checked_values.h"
#include "platform/views/letterbox.h"

namespace stackel {

namespace {

// The frame's own layout, 0x00RRGGBB in 32 bits; a surface of another format is converted to.
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_RGB888;

class SurfacePresenter final : public DesktopPresenter {
 public:
  SurfacePresenter(SDL_Window* window, int width, int height)
      : window_(window),
        pictureWidth_(width),
        pictureHeight_(height),
        lastShown_(static_cast<std::size_t>(width) * height) {
    FetchSurface();
  }

  void OutputSize(int& w, int& h) override { SDL_GetWindowSizeInPixels(window_, &w, &h); }

  void ShowBlack() override {
    SDL_Surface* surface = FetchSurface();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    // The picture has to be drawn whole over the black.
    surface_ = nullptr;
  }

  bool Draw(const Image& frame, bool windowChanged) override;
  void Show() override;
  bool UsesVsync() const override { return false; }
  void DropVsync() override {}

 private:
  SDL_Surface* FetchSurface();
  void Replace(SDL_Surface* surface);
  void DrawRow(const Pixel* row, int first, int end);
  void MarkChanged(int first, int end);

  SDL_Window* window_;
  int pictureWidth_, pictureHeight_;
  // The surface drawn into last time, and its size: another one, or another size, means the
  // window was resized or toggled and SDL made it anew.
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  PixelRect place_;
  PictureScaler scaler_;
  // The frame as the window shows it, to find the rows that changed.
  std::vector<Pixel> lastShown_;
  // One window row at our format, for a surface that has another.
  std::vector<Pixel> convertedRow_;
  // The window's rectangles drawn since the last Show.
  std::vector<SDL_Rect> changed_;
  bool everything_ = false;
};

// The window's surface; SDL makes it anew after the window's size changed, which is only
// noticed while events are pumped, so it is asked for at every frame.
SDL_Surface* SurfacePresenter::FetchSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    throw Failure(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  return surface;
}

void SurfacePresenter::Replace(SDL_Surface* surface) {
  surface_ = surface;
  surfaceW_ = surface->w;
  surfaceH_ = surface->h;
  place_ = FitPicture(surfaceW_, surfaceH_, pictureWidth_, pictureHeight_);
  scaler_ = PictureScaler(place_, pictureWidth_, pictureHeight_);
  convertedRow_.assign(surface->format->format == kFrameFormat ? 0 : place_.Width(), 0);
  const SDL_Rect bars[] = {
      {0, 0, surfaceW_, place_.top},
      {0, place_.bottom, surfaceW_, surfaceH_ - place_.bottom},
      {0, place_.top, place_.left, place_.Height()},
      {place_.right, place_.top, surfaceW_ - place_.right, place_.Height()},
  };
  Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
  }
}

bool SurfacePresenter::Draw(const Image& frame, bool windowChanged) {
  if (frame.width != pictureWidth_ || frame.height != pictureHeight_) return false;
  SDL_Surface* surface = FetchSurface();
  everything_ = windowChanged || surface != surface_ || surface->w != surfaceW_ || surface->h != surfaceH_;
  if (everything_) Replace(surface);
  changed_.clear();
  bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  auto rowBytes = static_cast<std::size_t>(pictureWidth_) * sizeof(Pixel);
  for (int y = 0; y < pictureHeight_; ++y) {
    const Pixel* row = frame.Row(y);
    Pixel* shown = lastShown_.data() + static_cast<std::size_t>(y) * pictureWidth_;
    if (!everything_ && std::memcmp(row, shown, rowBytes) == 0) continue;
    std::memcpy(shown, row, rowBytes);
    DrawRow(row, scaler_.FirstRowOf(y), scaler_.FirstRowOf(y + 1));
  }
  if (locked) SDL_UnlockSurface(surface);
  return everything_ || !changed_.empty();
}

// Writes one picture row into the place's rows first to end - 1: scaled once into the first,
// then copied into the others.
void SurfacePresenter::DrawRow(const Pixel* row, int first, int end) {
  if (first >= end) return;
  const int pitch = surface_->pitch;
  const int bytesPerPixel = surface_->format->BytesPerPixel;
  auto* target = static_cast<Uint8*>(surface_->pixels) +
                 static_cast<std::ptrdiff_t>(place_.top + first) * pitch +
                 static_cast<std::ptrdiff_t>(place_.left) * bytesPerPixel;
  if (convertedRow_.empty()) {
    scaler_.ExpandRow(row, reinterpret_cast<Pixel*>(target));
  } else {
    scaler_.ExpandRow(row, convertedRow_.data());
    SDL_ConvertPixels(place_.Width(), 1, kFrameFormat, convertedRow_.data(),
                      place_.Width() * static_cast<int>(sizeof(Pixel)), surface_->format->format, target,
                      pitch);
  }
  auto bytes = static_cast<std::size_t>(place_.Width()) * bytesPerPixel;
  for (int copy = first + 1; copy < end; ++copy) {
    std::memcpy(target + static_cast<std::ptrdiff_t>(copy - first) * pitch, target, bytes);
  }
  MarkChanged(first, end);
}

// Adjacent changed rows are sent as one rectangle.
void SurfacePresenter::MarkChanged(int first, int end) {
  int top = place_.top + first;
  if (!changed_.empty() && changed_.back().y + changed_.back().h == top) {
    changed_.back().h += end - first;
    return;
  }
  changed_.push_back(SDL_Rect{place_.left, top, place_.Width(), end - first});
}

void SurfacePresenter::Show() {
  if (everything_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
  }
}

}  // namespace

std::unique_ptr<DesktopPresenter> OpenSurfacePresenter(SDL_Window* window, int width, int height) {
  return std::make_unique<SurfacePresenter>(window, width, height);
}

}  // namespace stackel
