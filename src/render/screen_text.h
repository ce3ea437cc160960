// What the compositor and the title screens share: the screen's size, the keyed blit used
// for every picture, the colours, the font sets of the heading and the credit line, and the
// drawing of one text through the one shared font object.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/form1.h"
#include "facts/scene_layout.h"
#include "platform/engine/directx.h"

namespace stackel::render {

constexpr std::int32_t kScreenWidth = kScreenPlace.Width();
constexpr std::int32_t kScreenHeight = kScreenPlace.Height();

// Every picture is blitted with its source colour key, waiting while the display is busy.
constexpr std::int32_t kKeyedBlit = DDBLT_KEYSRC | DDBLT_WAIT;

// Colours packed as r + 256 g + 65536 b (the key green is kKeyColor of scene_layout.h).
constexpr std::int64_t kBlack = 0;
constexpr std::int64_t kRed = 255;
constexpr std::int64_t kCyan = 16776960;
constexpr std::int64_t kWhite = 16777215;

constexpr RECT ScreenRect() { return RECT{0, 0, kScreenWidth, kScreenHeight}; }

// The properties that one text sets on the shared font object, in the order it sets them.
// The others keep whatever value they were last given, by any text on any screen.
using FontSet = void (*)(StdFont&);

// The heading's set leaves Bold alone: the heading is bold only once a credit line has run.
constexpr FontSet kHeadingFont = [](StdFont& font) {
  font.Name = "Impact";
  font.Size = 20;
  font.Underline = true;
  font.Italic = false;
};
constexpr FontSet kCreditFont = [](StdFont& font) {
  font.Name = "Veranda";
  font.Size = 10;
  font.Underline = false;
  font.Bold = true;
};

// How a text is drawn: an optional font set (followed by SetFont) and an optional colour.
struct TextLook {
  FontSet fontSet = nullptr;
  std::optional<std::int64_t> color;
};

// Draws text at (x, y) on the back buffer, first applying what the look asks for. The frame's
// record names the caller's line beside this helper's.
inline void DrawScreenText(Form1& form, const TextLook& look, std::int32_t x, std::int32_t y,
                           std::string_view text, CallSite from = CallSite::Here()) {
  if (look.fontSet != nullptr) {
    look.fontSet(form.Font());
    form.BackBuffer->SetFont(form.Font());
  }
  if (look.color) form.BackBuffer->SetForeColor(*look.color);
  form.BackBuffer->DrawText(x, y, std::string(text), false, Via(from));
}

}  // namespace stackel::render
