// The table of keys: whole, each character typed found in it in either case, what the
// presentation does with each key (the views', the backend's once for a key held down, the
// character on to the program), the help panel and --help made from it, and the manual, the
// README and the Windows zip's README.txt naming every key it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/views/keys.h"
#include "platform/views/presentation.h"
#include "platform/views/views_drawing.h"

namespace stackel {
namespace {

using views::Input;
using views::Key;
using views::KeyAction;

TEST(KeyTable, HasOneRowForEachKeyAndOneKeyForEachCharacter) {
  std::set<Key> keys;
  std::set<std::string_view> names;
  std::set<int> characters;
  std::set<int> pageCodes;
  for (const views::KeyRow& row : views::Keys()) {
    EXPECT_TRUE(keys.insert(row.key).second) << row.name << " has two rows";
    // The page gives each key it sends by a code of its own, which the web backend maps back.
    const int pageCode = views::PageCodeOf(row.key);
    if (pageCode != 0) {
      EXPECT_TRUE(pageCodes.insert(pageCode).second) << row.name << "'s page code is another's";
    }
    if (row.character != views::kNoCharacter) {
      EXPECT_EQ(pageCode, row.character) << row.name;
    }
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(&views::RowOf(row.key), &row);
    // The page's table is written as JSON without escaping.
    for (std::string_view text : {row.name, row.does, views::ActionName(row.action)}) {
      EXPECT_EQ(text.find_first_of("\"\\"), std::string_view::npos) << text;
    }
    if (row.character == views::kNoCharacter) continue;
    EXPECT_TRUE(characters.insert(row.character).second) << row.name << " types a character of another key";
    EXPECT_FALSE(std::isupper(row.character)) << row.name << ": a letter is written in lower case";
  }
  // Every key from the first to the last has its row.
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(*keys.rbegin()) + 1) << "a key without a row";
}

TEST(KeyTable, FindsTheKeyOfEachCharacterTyped) {
  const std::pair<int, Key> cases[] = {
      {'x', Key::X},    {'X', Key::X},           {'c', Key::C},       {'C', Key::C},     {'m', Key::M},
      {'M', Key::M},    {'.', Key::Period},      {',', Key::Comma},   {' ', Key::Space}, {27, Key::Escape},
      {13, Key::Enter}, {8, Key::Backspace},     {9, Key::Tab},       {'q', Key::Typed}, {'0', Key::Typed},
      {0, Key::Typed},  {'x' + 256, Key::Typed}, {32767, Key::Typed},
  };
  for (const auto& [character, key] : cases) {
    Input input = Input::Typed(character);
    EXPECT_EQ(input.key, key) << "character " << character;
    EXPECT_EQ(input.character, character) << "the program gets the character as typed";
  }
  EXPECT_EQ(Input::Named(Key::Right).character, views::kNoCharacter);
  EXPECT_EQ(Input::Named(Key::Escape).character, 27);
}

// A live presentation over a backend that hands it a list of inputs and counts what the
// backend's keys asked of it.
class ScriptedKeys final : public views::Presentation {
 public:
  explicit ScriptedKeys(std::vector<Input> inputs)
      : Presentation(Options{}, Run::Live), inputs_(std::move(inputs)) {}
  int fullScreen = 0, leftFullScreen = 0, muted = 0;

  void RestoreDisplay() override {}
  std::uint32_t ClockSeed() override { return 0; }
  bool CloseRequested() override { return false; }
  void StartSound(Mixer&) override {}
  void LockSound() override {}
  void UnlockSound() override {}
  void Finish() override {}
  using Presentation::Views;

 private:
  void OpenDisplay(int, int, int) override {}
  void ShowPicture(const Image&, int) override {}
  bool WaitRefresh() override { return false; }
  std::int64_t RealTimeUs() override { return 0; }
  void TakeInput(std::vector<Input>& arrived, int) override {
    arrived.insert(arrived.end(), inputs_.begin(), inputs_.end());
    inputs_.clear();
  }
  void ToggleFullScreen() override { ++fullScreen; }
  void LeaveFullScreen() override { ++leftFullScreen; }
  void ToggleMuted() override { ++muted; }
  std::vector<Input> inputs_;
};

TEST(KeyTable, ThePresentationDoesWhatEachKeyDoesAndHandsTheProgramItsCharacter) {
  ScriptedKeys backend({
      Input::Named(Key::AltEnter),
      Input::Named(Key::AltEnter, true),  // held down: once
      Input::Typed(27),
      Input::Typed(27, true),
      Input::Typed('M'),
      Input::Typed('m', true),
      Input::Named(Key::Right),  // the step view is off: nothing
      Input::Click(10, 20),
      Input::Typed('C'),
      Input::Named(Key::End),
      Input::GoToCall(3),
      Input::Typed('q'),
      Input::Typed(0),
  });
  std::deque<InputEvent> program;
  backend.CollectInput(program, 0);
  EXPECT_EQ(backend.fullScreen, 1);
  EXPECT_EQ(backend.leftFullScreen, 1);
  EXPECT_EQ(backend.muted, 1);
  EXPECT_TRUE(backend.Views().Stepping());
  EXPECT_TRUE(backend.Views().Paused());
  std::vector<std::string> got;
  for (const InputEvent& event : program) {
    got.push_back(event.kind == InputEvent::Kind::Key
                      ? "key " + std::to_string(event.code)
                      : "click " + std::to_string(event.x) + "," + std::to_string(event.y));
  }
  const std::vector<std::string> expected = {"key 27",      "key 27", "key 77",  "key 109",
                                             "click 10,20", "key 67", "key 113", "key 0"};
  EXPECT_EQ(got, expected) << "only the characters typed, as typed, and the clicks reach the program";
}

TEST(KeyTable, MakesTheHelpPanelsLinesAndTheKeysOfHelp) {
  // The panel as it has always read: the screenshots of it stay as they were.
  const std::vector<std::string> panel = {
      "X  x-ray: blits, clip, layers, key colour",
      "E  exploded view of the layers",
      "P  pause / resume",
      "N  one frame (paused); on through the history",
      "B  back a flip through the history (paused)",
      "S  slow motion, a quarter speed",
      "V  the scene's state, what changed marked",
      "C  step through the frame's calls",
      "   . , or arrows: call by call",
      "H  this help",
  };
  EXPECT_EQ(views::HelpLines(), panel);
  const std::string usage = UsageText();
  for (const char* line : {"\n  X                     x-ray: blits, clip, layers, key colour\n",
                           "\n  . or Right            the step view's next call\n",
                           "\n  Alt+Enter             full screen or a window\n",
                           "\n  M                     the sound off and on\n"}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
}

std::string ReadSource(const std::string& path) {
  std::ifstream in(std::string(STACKEL_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether `words` holds `name` (its first letter in either case) with no letter or digit beside it.
bool Names(const std::string& words, const std::string& name) {
  std::string capital = name;
  capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
  for (const std::string& spelt : {name, capital}) {
    for (std::size_t at = words.find(spelt); at != std::string::npos; at = words.find(spelt, at + 1)) {
      const std::size_t end = at + spelt.size();
      const bool before = at > 0 && std::isalnum(static_cast<unsigned char>(words[at - 1]));
      const bool after = end < words.size() && std::isalnum(static_cast<unsigned char>(words[end]));
      if (!before && !after) return true;
    }
  }
  return false;
}

TEST(KeyTable, EveryKeyThatDoesSomethingIsNamedInTheManualTheReadmeAndTheZipsReadme) {
  struct Document {
    std::string path, from, to;                // the part that names the keys
    std::map<std::string, std::string> spelt;  // the document's own spelling of a name
  };
  const Document documents[] = {
      {"README.md",
       "## Keys",
       "## Install",
       {{".", "`.`"}, {",", "`,`"}, {"[", "`[`"}, {"]", "`]`"}, {"Right", "→"}, {"Left", "←"}}},
      {"data/stackel.6.in",
       ".SH KEYS AND MOUSE",
       ".SH OPTIONS",
       {{".", ".B .\\&"},
        {",", ".B ,"},
        {"[", ".B ["},
        {"]", ".B ]"},
        {"Right", "right arrow"},
        {"Left", "left arrow"}}},
      {"windows/README.txt",
       "Click her",
       "From a console",
       {{".", " . or"}, {",", " , or"}, {"[", "[ and"}, {"]", "] move"}}},
  };
  for (const Document& document : documents) {
    const std::string text = ReadSource(document.path);
    const std::size_t from = text.find(document.from), to = text.find(document.to);
    ASSERT_NE(from, std::string::npos) << document.path;
    ASSERT_NE(to, std::string::npos) << document.path;
    const std::string part = text.substr(from, to - from);
    for (const views::KeyRow& row : views::Keys()) {
      if (row.does.empty()) continue;
      auto spelt = document.spelt.find(std::string(row.name));
      const std::string name = spelt != document.spelt.end() ? spelt->second : std::string(row.name);
      EXPECT_TRUE(Names(part, name)) << document.path << " does not name " << row.name << " (" << row.does
                                     << ")";
    }
  }
}

}  // namespace
}  // namespace stackel
