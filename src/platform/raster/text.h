// Drawing text into an image with the font object's properties: the face found by name
// through fontconfig (with close substitutes for faces the system lacks), the size in points
// at 96 dots per inch, bold, italic and underline, on a transparent background. Rendered
// strings are cached, since the same strings and fonts repeat every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/pixels.h"

namespace stackel {

struct FontSpec {
  std::string name;
  double size = 0;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Draws text with its top-left corner at (x, y), clipped to the image; throws Failure when
  // no face at all can be found or opened.
  void Draw(Image& dst, int x, int y, const std::string& text, const FontSpec& font, Pixel color);
  // The pixels Draw covers to the right of x: the width of the text as drawn. A colour it is
  // drawn in keeps the measure's rendering for the drawing.
  int Width(const std::string& text, const FontSpec& font, Pixel color = 0);

  // The file of the face that a font resolves to (for tests and the README).
  std::string FaceFile(const FontSpec& font);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stackel
