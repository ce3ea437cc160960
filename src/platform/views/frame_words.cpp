// The frame's description and the sounds' captions.
#include "platform/views/frame_words.h"

#include <array>
#include <cctype>
#include <string_view>

#include "platform/views/frame_layers.h"

namespace stackel::views {
namespace {

// A picture's name as said: its file's name without the number of its frame and the ending
// ("babe12.bmp" is "the babe"); the backdrop is not named.
std::string LayerName(const std::string& source) {
  std::string name = source.substr(0, source.find('.'));
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  return "the " + name;
}

// A text of the screen as a sentence: " Text." (a text that ends in a mark keeps it); empty
// for a blank text.
std::string Sentence(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return {};
  const char last = text.back();
  const bool marked = last == '.' || last == '!' || last == '?' || last == ']' || last == ')';
  return " " + text + (marked ? "" : ".");
}

struct SoundWords {
  std::string_view buffer;
  std::string_view caption;
  bool panned;  // the program pans it where it is heard
};
constexpr std::array<SoundWords, 7> kSounds = {{
    {"sound0.wav", "music", false},
    {"sound1.wav", "bounce", true},
    {"sound2.wav", "bounce", true},
    {"sound3.wav", "bounce", true},
    {"sound4.wav", "bounce", true},
    {"sound5.wav", "catch", false},
    {"sound6.wav", "whoop", false},
}};

}  // namespace

bool ShowsTitleScreen(const FrameRecord& record) { return record.blits.size() <= 1; }

std::string DescribeFrame(const FrameRecord& record) {
  if (record.blits.empty()) return "A black screen.";
  if (ShowsTitleScreen(record)) {
    std::string words = "A title screen:";
    for (const DrawCall& call : record.calls) {
      if (call.kind == DrawCall::Kind::Text) words += Sentence(call.text);
    }
    return words;
  }
  const LayerOrder order = ReadLayers(record);
  if (!order.sprite || !order.stackel) return "The beach scene without the ball: Stackel is outside 0 to 3.";
  std::string words = "The beach scene: " + LayerName(record.blits[*order.sprite].source) + " at Stackel " +
                      std::to_string(*order.stackel);
  if (*order.stackel == 0) return words + ", in front of all.";
  words += ", behind ";
  int named = 0;
  for (std::size_t layer : order.layers) {
    if (layer < *order.sprite) continue;
    ++named;
    if (named > 1) words += named == *order.stackel ? " and " : ", ";
    words += LayerName(record.blits[layer].source);
  }
  return words + ".";
}

std::string SoundCaption(const std::string& buffer, std::int32_t panHundredthsDb) {
  for (const SoundWords& sound : kSounds) {
    if (buffer != sound.buffer) continue;
    std::string caption(sound.caption);
    if (sound.panned)
      caption += panHundredthsDb < 0 ? ", left" : panHundredthsDb > 0 ? ", right" : ", centre";
    return caption;
  }
  return {};
}

}  // namespace stackel::views
