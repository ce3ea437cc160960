// What the web build's page and node runner take from the program instead of keeping copies:
// the options and the form of their values, how many flips the loading screen lasts, where a
// click lowers the layer, the codes of the keys the page hands over that have no character,
// and the last record of a run saved while it went on. One JSON object, made once.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "command_line.h"
#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "platform/engine/trace_replay.h"
#include "platform/formats/json_writer.h"
#include "platform/views/keys.h"

namespace stackel {
namespace {

// The browser names the keys as the table does, but for the arrows.
std::string_view BrowserKeyName(const views::KeyRow& row) {
  if (row.key == views::Key::Right) return "ArrowRight";
  if (row.key == views::Key::Left) return "ArrowLeft";
  return row.name;
}

std::string FactsJson() {
  using Layout = JsonObject::Layout;
  std::string json;
  JsonObject facts(json, Layout::Compact);
  facts.Int("titleFlips", kSplashFrames);
  {
    // The middle of the bikini bottoms' region, inside them in every pose.
    JsonObject click(facts.Key("clickTarget"), Layout::Compact);
    click.Int("x", kBabePlace.left + (kBikiniBottomsRegion.left + kBikiniBottomsRegion.right) / 2);
    click.Int("y", kBabePlace.top + (kBikiniBottomsRegion.top + kBikiniBottomsRegion.bottom) / 2);
  }
  {
    // The keys the page cannot send as the character it reads off them: those that type none
    // and those whose character is not printable, by the browser's name of each.
    JsonObject keys(facts.Key("keys"), Layout::Compact);
    for (const views::KeyRow& row : views::Keys()) {
      const int code = views::PageCodeOf(row.key);
      if (code != 0 && code < ' ') keys.Int(BrowserKeyName(row), code);
    }
  }
  facts.Int("stepViewKey", views::kStepViewKey);
  // The End record that the page's Save run writes after the flip it saves to.
  facts.Str("savedEnd", kSavedEnd);
  std::string& options = facts.Key("options");
  options += '[';
  std::string_view comma;
  for (const OptionForm& option : OptionForms()) {
    options += comma;
    JsonObject form(options, Layout::Compact);
    form.Str("name", option.name).Str("alias", option.alias).Str("argument", option.argument);
    form.Bool("hostFile", option.hostFile);
    comma = ",";
  }
  options += ']';
  facts.End();
  return json;
}

}  // namespace
}  // namespace stackel

// The facts above, for the page and the node runner: a string in the module's memory that
// lives as long as the module.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackel_web_facts() {
  static const std::string facts = stackel::FactsJson();
  return facts.c_str();
}
