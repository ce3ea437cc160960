// The icon: the ball drawn afresh at each size (not scaled from the sprite), so small icons
// keep a crisp outline, with the spin of the sprite's first frame.
#include "icons.h"

#include <cairo.h>

#include <filesystem>
#include <stdexcept>

#include "ball_art.h"

namespace assets {

void WriteIcons(const std::string& themeDir) {
  for (int size : kIconSizes) {
    const std::string side = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(themeDir) / (side + "x" + side) / "apps";
    std::filesystem::create_directories(dir);
    cairo_surface_t* icon = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(icon);
    // A one-pixel margin at the smallest sizes, proportionally more at the larger ones.
    const double margin = size < 32 ? 0.5 : size / 32.0;
    DrawBall(cr, size / 2.0, size / 2.0, size / 2.0 - margin, 0);
    cairo_destroy(cr);
    const std::string path = (dir / "stackel.png").string();
    const cairo_status_t status = cairo_surface_write_to_png(icon, path.c_str());
    cairo_surface_destroy(icon);
    if (status != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
    }
  }
}

}  // namespace assets
