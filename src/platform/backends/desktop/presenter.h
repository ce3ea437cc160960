// How the desktop backend puts the finished frame into its window: through a GPU renderer's
// streaming texture where a hardware renderer exists, otherwise straight into the window's
// own surface, scaled by our own loop.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/base/pixels.h"

namespace stackel {

class DesktopPresenter {
 public:
  virtual ~DesktopPresenter() = default;

  // The window's size in output pixels, where the picture is placed and clicks are mapped.
  virtual void OutputSize(int& w, int& h) = 0;
  // Fills the whole window with black and shows it.
  virtual void ShowBlack() = 0;
  // Draws the frame where the window does not show it yet; everything when the window may have
  // lost its contents (resized, exposed, toggled). False when there was nothing to draw.
  virtual bool Draw(const Image& frame, bool windowChanged) = 0;
  // Puts what Draw drew on the screen.
  virtual void Show() = 0;
  // True when Show waits for the display's refresh.
  virtual bool UsesVsync() const = 0;
  // Called when Show turned out not to wait after all.
  virtual void DropVsync() = 0;
};

// A hardware-accelerated renderer's picture, or nothing where SDL offers only renderers that
// draw in software. A renderer named in SDL_RENDER_DRIVER is taken as it is.
std::unique_ptr<DesktopPresenter> OpenTexturePresenter(SDL_Window* window, int width, int height, bool vsync);

// The picture drawn into the window's own surface; never waits for the refresh.
std::unique_ptr<DesktopPresenter> OpenSurfacePresenter(SDL_Window* window, int width, int height);

}  // namespace stackel
