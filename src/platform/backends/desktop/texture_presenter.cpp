// The desktop's picture on a GPU renderer: one streaming texture that the finished frame is
// copied into, drawn scaled by a whole factor and centred on black bars.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/desktop/presenter.h"
#include "platform/engine/checked_values.h"
#include "platform/views/letterbox.h"

namespace stackel {

namespace {

// Where the kernel lists the GPUs that a driver drives.
constexpr char kGpuDevices[] = "/dev/dri";

// Without any GPU device every GL renderer is drawn in software, and merely trying one would
// load a rasterizer of some tens of megabytes that is never used.
bool HasGpuDevice() {
  std::error_code error;
  return std::filesystem::directory_iterator(kGpuDevices, error) != std::filesystem::directory_iterator();
}

// The GL name of the string that tells which rasterizer draws.
constexpr unsigned int kGlRendererName = 0x1F01;

// True for a GL renderer drawn by a software rasterizer (a virtual X server, no GPU driver):
// there it costs a core to draw one scaled quad.
bool RasterizesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (std::string(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const unsigned char* name = getString(kGlRendererName);
  if (name == nullptr) return false;
  std::string rasterizer(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (rasterizer.find(software) != std::string::npos) return true;
  }
  return false;
}

class TexturePresenter final : public DesktopPresenter {
 public:
  TexturePresenter(SDL_Renderer* renderer, int width, int height, bool vsync)
      : renderer_(renderer), pictureWidth_(width), pictureHeight_(height), vsync_(vsync) {
    SDL_RendererInfo info{};
    if (vsync_ &&
        (SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0)) {
      vsync_ = false;
    }
    // The frame's pixels are 0x00RRGGBB, which is this format's memory layout.
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) {
      std::string reason = SDL_GetError();
      SDL_DestroyRenderer(renderer_);
      throw Failure("cannot make the display's picture: " + reason);
    }
  }
  ~TexturePresenter() override {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  void OutputSize(int& w, int& h) override { SDL_GetRendererOutputSize(renderer_, &w, &h); }

  void ShowBlack() override {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

  bool Draw(const Image& frame, bool windowChanged) override {
    // A picture that did not change (the title screens hold still) is not drawn again while
    // the window still shows it.
    if (!windowChanged && frame.pixels == lastShown_) return false;
    if (frame.width == pictureWidth_ && frame.height == pictureHeight_) {
      SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(),
                        frame.width * static_cast<int>(sizeof(Pixel)));
    }
    lastShown_ = frame.pixels;
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    PixelRect place = FitPicture(outW, outH, pictureWidth_, pictureHeight_);
    DrawBarsAround(place, outW, outH);
    SDL_Rect destination{place.left, place.top, place.Width(), place.Height()};
    SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
    return true;
  }

  void Show() override { SDL_RenderPresent(renderer_); }
  bool UsesVsync() const override { return vsync_; }
  void DropVsync() override {
    vsync_ = false;
    SDL_RenderSetVSync(renderer_, 0);
  }

 private:
  void DrawBarsAround(const PixelRect& place, int outW, int outH) {
    // Only the bars are filled: the picture covers the rest.
    const SDL_Rect bars[] = {
        {0, 0, outW, place.top},
        {0, place.bottom, outW, outH - place.bottom},
        {0, place.top, place.left, place.Height()},
        {place.right, place.top, outW - place.right, place.Height()},
    };
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    }
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int pictureWidth_, pictureHeight_;
  bool vsync_;
  std::vector<Pixel> lastShown_;
};

}  // namespace

std::unique_ptr<DesktopPresenter> OpenTexturePresenter(SDL_Window* window, int width, int height,
                                                       bool vsync) {
  bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (!named && !HasGpuDevice()) return nullptr;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (renderer == nullptr) return nullptr;
  if (!named && RasterizesInSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return std::make_unique<TexturePresenter>(renderer, width, height, vsync);
}

}  // namespace stackel
