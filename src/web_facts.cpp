// What the web build's page and node runner take from the program instead of keeping copies:
// the options and the form of their values, how many flips the loading screen lasts, where a
// click lowers the layer, and the codes of the keys the page hands over that have no
// character. One JSON object, made once.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "command_line.h"
#include "facts/babe_layout.h"
#include "facts/scene_layout.h"
#include "platform/views/step_view.h"

namespace stackel {
namespace {

// The pieces of the object: names, numbers and the JSON between them.
class Json {
 public:
  Json& operator<<(std::string_view text) {
    text_.append(text);
    return *this;
  }
  Json& operator<<(long long number) {
    text_.append(std::to_string(number));
    return *this;
  }
  Json& Quoted(std::string_view text) { return *this << "\"" << text << "\""; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

std::string FactsJson() {
  Json json;
  json << "{\"titleFlips\":" << kSplashFrames;
  // The middle of the bikini bottoms' region, inside them in every pose.
  json << ",\"clickTarget\":{\"x\":"
       << kBabePlace.left + (kBikiniBottomsRegion.left + kBikiniBottomsRegion.right) / 2
       << ",\"y\":" << kBabePlace.top + (kBikiniBottomsRegion.top + kBikiniBottomsRegion.bottom) / 2 << "}";
  json << ",\"keys\":{\"End\":" << views::kKeyEnd << ",\"Home\":" << views::kKeyHome
       << ",\"ArrowLeft\":" << views::kKeyLeft << ",\"ArrowRight\":" << views::kKeyRight
       << "},\"firstCallKey\":" << views::kKeyFirstCall << ",\"stepViewKey\":" << views::kStepViewKey
       << ",\"options\":[";
  std::string_view comma;
  for (const OptionForm& option : OptionForms()) {
    json << comma << "{\"name\":";
    json.Quoted(option.name) << ",\"alias\":";
    json.Quoted(option.alias) << ",\"argument\":";
    json.Quoted(option.argument) << ",\"hostFile\":" << (option.hostFile ? "true" : "false") << "}";
    comma = ",";
  }
  json << "]}";
  return json.Text();
}

}  // namespace
}  // namespace stackel

// The facts above, for the page and the node runner: a string in the module's memory that
// lives as long as the module.
extern "C" EMSCRIPTEN_KEEPALIVE const char* stackel_web_facts() {
  static const std::string facts = stackel::FactsJson();
  return facts.c_str();
}
