// Lays the pictures out in labelled groups. The catch poses also show, as dashed circles,
// where the program draws the ball during their holds, so the hands can be checked by eye.
#include "contact_sheet.h"

#include <cairo.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "art_style.h"
#include "asset_list.h"
#include "catch_geometry.h"
#include "sprite_canvas.h"

namespace assets {
namespace {

// WriteContactSheet reads the finished BMP files back from the asset directory, so the sheet shows
// what is on disk. It first gives every picture a place and keeps it in memory, then creates a
// surface of the resulting height and paints each one over a checkerboard that shows through the
// key green. A picture that cannot be read throws during the layout, before the sheet surface
// exists.
constexpr int kSheetWidth = 1720;
constexpr int kMargin = 16;
constexpr int kLabelHeight = 18;
constexpr int kChecker = 8;

struct Item {
  std::string name;
  double scale;
  int pose;  // the babe pose shown, or -1
};

// The picture as a cairo surface with key green made transparent.
cairo_surface_t* KeyedSurface(const RgbImage& image) {
  // The caller owns the returned surface and must destroy it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo chooses the row length in bytes, which may exceed width * 4, so rows are found by
  // stride.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      // Only the exact key colour becomes transparent. Other pixels get full alpha, which the
      // stored 0x00RRGGBB values lack.
      row[x] = p == kKeyGreen ? 0 : 0xFF000000u | p;
    }
  }
  // Cairo must be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(surface);
  return surface;
}

void Checkerboard(cairo_t* cr, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.65, 0.65, 0.65);
  for (int cy = 0; cy * kChecker < h; ++cy)
    for (int cx = (cy % 2); cx * kChecker < w; cx += 2)
      cairo_rectangle(cr, x + cx * kChecker, y + cy * kChecker, kChecker, kChecker);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawCatchCircles(cairo_t* cr, int pose) {
  const double dash[] = {4, 3};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
  for (const CatchBall& ball : CatchBallsOfPose(pose)) {
    // Without a new sub-path cairo would join each circle to the previous one with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, ball.centreX, ball.centreY, ball.radius, 0, 6.2832);
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

}  // namespace

void WriteContactSheet(const std::string& assetDir, const std::string& pngPath) {
  std::vector<std::vector<Item>> groups;
  groups.push_back({});
  for (const std::string& name : SceneryFileNames())
    groups.back().push_back({name, name == "background.bmp" ? 0.5 : 1.0, -1});
  groups.push_back({});
  for (int frame = 0; frame < kBallFrames; ++frame) groups.back().push_back({BallFileName(frame), 1.0, -1});
  groups.push_back({});
  for (int pose = 0; pose < kBabePoses; ++pose) groups.back().push_back({BabeFileName(pose), 0.6, pose});

  // Lay out first to learn the height, then draw.
  struct Placed {
    Item item;
    RgbImage image;
    double x, y;
  };
  std::vector<Placed> placed;
  double y = kMargin;
  for (const auto& group : groups) {
    double x = kMargin, rowHeight = 0;
    for (const Item& item : group) {
      RgbImage image = ReadBmp(assetDir + "/" + item.name);
      const double w = image.width * item.scale, h = image.height * item.scale;
      // The right limit is 1720 - 16 = 1704. A picture crossing it starts a new row below the
      // tallest one so far, leaving space for the label.
      if (x + w > kSheetWidth - kMargin) {
        x = kMargin;
        y += rowHeight + kLabelHeight + kMargin;
        rowHeight = 0;
      }
      // The image is moved away here, so its size had to be taken beforehand.
      placed.push_back({item, std::move(image), x, y});
      x += w + kMargin;
      rowHeight = std::max(rowHeight, h);
    }
    // The doubled margin separates the groups. After the last group y is the height of the whole
    // sheet.
    y += rowHeight + kLabelHeight + 2 * kMargin;
  }

  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, static_cast<int>(y));
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  for (const Placed& p : placed) {
    const double w = p.image.width * p.item.scale, h = p.image.height * p.item.scale;
    Checkerboard(cr, p.x, p.y, w, h);
    cairo_surface_t* picture = KeyedSurface(p.image);
    cairo_save(cr);
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, p.item.scale, p.item.scale);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    if (p.item.pose >= 0) DrawCatchCircles(cr, p.item.pose);
    // Undone before the label, so the text is not scaled; its baseline, 13 below the picture, fits
    // the 18 reserved.
    cairo_restore(cr);
    cairo_surface_destroy(picture);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, p.x, p.y + h + 13);
    cairo_show_text(cr, p.item.name.c_str());
  }
  cairo_destroy(cr);
  // The status is kept so that the surface is released before a failure throws.
  const cairo_status_t status = cairo_surface_write_to_png(sheet, pngPath.c_str());
  cairo_surface_destroy(sheet);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + pngPath);
}

}  // namespace assets
