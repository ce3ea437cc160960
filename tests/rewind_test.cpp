// Rewinding and replaying: the history's flips shown again pixel for pixel, the state view's
// state.json against the trace, the history's keys reaching the program as keys only, the
// history's memory over a long run, and --replay giving a recorded run's trace, sound and
// pictures byte for byte, or naming the line where a damaged trace leaves the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/trace_replay.h"
#include "platform/views/flip_history.h"
#include "platform/views/presentation.h"
#include "platform/views/timeline.h"
#include "support/child_process.h"
#include "support/png_reader.h"
#include "support/program_fixture.h"
#include "support/temp_dir.h"
#include "support/trace_reader.h"

namespace stackel {
namespace {

using testing::ReadPng;
using testing::ReadTrace;
using testing::TraceRecord;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

std::string Key(int flip, char key) { return " --key " + std::to_string(flip) + ":" + std::to_string(+key); }
std::string Keys(int flip, char key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += Key(flip, key);
  return keys;
}

struct Ran {
  int status = -1;
  std::string err;
};

Ran Stackel(const std::string& arguments) {
  testing::TempDir errDir;
  const std::string err = errDir.File("err.txt");
  Ran run;
  run.status = std::system((std::string(STACKEL_EXECUTABLE) + " " + arguments + " 2>" + err).c_str());
  if (run.status > 255) run.status >>= 8;
  run.err = Bytes(err);
  return run;
}

// The scene starts after the title screens, some twenty seconds in.
constexpr int kHeld = 1500;
constexpr const char* kScene = " --headless --seed 1 --frames 2100 --click 1600:235,334 --click 1700:235,334";

// Rows above the timeline, which the pause draws over the bottom of the picture.
bool SameAbove(const testing::Rgb& a, const testing::Rgb& b, int rows) {
  if (a.width != b.width || a.height != b.height) return false;
  const std::size_t bytes = static_cast<std::size_t>(a.width) * 3 * static_cast<std::size_t>(rows);
  return std::equal(a.bytes.begin(), a.bytes.begin() + static_cast<std::ptrdiff_t>(bytes), b.bytes.begin());
}

TEST(Rewind, SteppingBackKFlipsShowsThePictureThatFlipHad) {
  // Paused after flip 1499, the pause holds 1500; B k times shows flip 1500 - k, drawn again
  // from its record. The history began with the scene, some 300 flips before.
  testing::TempDir dir;
  std::string plainShots;
  struct Case {
    int backs, shown;
  };
  const Case cases[] = {{1, 1499}, {7, 1493}, {60, 1440}, {250, 1250}};
  for (const Case& c : cases) {
    plainShots +=
        " --screenshot " + std::to_string(c.shown) + ":" + dir.File(std::to_string(c.shown) + ".png");
  }
  ASSERT_EQ(Stackel(std::string(kScene) + plainShots).status, 0);
  for (const Case& c : cases) {
    const std::string shot = dir.File("back" + std::to_string(c.backs) + ".png");
    const std::string later = dir.File("later" + std::to_string(c.backs) + ".png");
    // It stays shown while the program runs on underneath, until N or P.
    ASSERT_EQ(Stackel(std::string(kScene) + Key(kHeld - 1, 'p') + Keys(kHeld - 1, 'b', c.backs) +
                      " --screenshot " + std::to_string(kHeld) + ":" + shot + " --screenshot " +
                      std::to_string(kHeld + 30) + ":" + later)
                  .status,
              0);
    const testing::Rgb back = ReadPng(shot), plain = ReadPng(dir.File(std::to_string(c.shown) + ".png"));
    EXPECT_TRUE(SameAbove(back, plain, views::kTimelineArea.top)) << c.backs << " back";
    EXPECT_FALSE(SameAbove(back, plain, plain.height)) << "the timeline is drawn, " << c.backs << " back";
    EXPECT_TRUE(Bytes(shot) == Bytes(later)) << c.backs << " back";
  }
}

TEST(Rewind, EveryViewWorksOnTheFlipTheHistoryShows) {
  // A view turned on at flip 1495 shown from the history is the view a pause held there had.
  for (const char view : {'x', 'e', 'c', 'v'}) {
    testing::TempDir dir;
    const std::string back = dir.File("back.png"), held = dir.File("held.png");
    ASSERT_EQ(Stackel(std::string(kScene) + Key(kHeld - 1, 'p') + Keys(kHeld - 1, 'b', 5) +
                      Key(kHeld - 1, view) + " --screenshot " + std::to_string(kHeld) + ":" + back)
                  .status,
              0);
    ASSERT_EQ(Stackel(std::string(kScene) + Key(kHeld - 6, 'p') + Key(kHeld - 6, view) + " --screenshot " +
                      std::to_string(kHeld - 5) + ":" + held)
                  .status,
              0);
    EXPECT_TRUE(SameAbove(ReadPng(back), ReadPng(held), views::kTimelineArea.top)) << view;
  }
}

TEST(Rewind, NGoesOnThroughTheHistoryAndAtTheHeldFlipRunsTheProgram) {
  // Five back and three on shows 1498; three on from there reach the held 1500 and let one
  // flip through: the one the program has come to, 1511, which the pause then holds.
  testing::TempDir dir;
  ASSERT_EQ(Stackel(std::string(kScene) + " --screenshot 1498:" + dir.File("1498.png") +
                    " --screenshot 1511:" + dir.File("1511.png"))
                .status,
            0);
  ASSERT_EQ(Stackel(std::string(kScene) + Key(kHeld - 1, 'p') + Keys(kHeld - 1, 'b', 5) +
                    Keys(kHeld - 1, 'n', 3) + " --screenshot 1500:" + dir.File("a.png") + Keys(1510, 'n', 3) +
                    " --screenshot 1511:" + dir.File("b.png"))
                .status,
            0);
  EXPECT_TRUE(SameAbove(ReadPng(dir.File("a.png")), ReadPng(dir.File("1498.png")), views::kTimelineArea.top));
  EXPECT_TRUE(SameAbove(ReadPng(dir.File("b.png")), ReadPng(dir.File("1511.png")), views::kTimelineArea.top));
}

TEST(Rewind, AClickOnTheTimelineShowsTheFlipUnderIt) {
  // The strip's left end is the oldest flip kept, the first after the title's pictures were let
  // go; its right end the flip the pause holds. A click beside the strip shows nothing else.
  testing::TempDir dir;
  const std::string trace = dir.File("trace.jsonl");
  ASSERT_EQ(Stackel(std::string(kScene) + " --trace " + trace).status, 0);
  int flips = 0, oldest = 0;
  for (const TraceRecord& r : ReadTrace(trace)) {
    if (r.op() == "Flip") ++flips;
    if (r.op() == "Release" && flips < kHeld) oldest = flips + 1;
  }
  ASSERT_GT(oldest, 1000);
  struct Case {
    int x, y, shown;
  };
  const Case cases[] = {{0, 450, oldest}, {2, 470, oldest}, {639, 450, kHeld}, {320, 300, kHeld}};
  std::string plain;
  for (int flip : {oldest, kHeld})
    plain += " --screenshot " + std::to_string(flip) + ":" + dir.File(std::to_string(flip) + ".png");
  ASSERT_EQ(Stackel(std::string(kScene) + plain).status, 0);
  for (const Case& c : cases) {
    const std::string shot = dir.File("clicked.png");
    ASSERT_EQ(Stackel(std::string(kScene) + Key(kHeld - 1, 'p') + " --click " + std::to_string(kHeld) + ":" +
                      std::to_string(c.x) + "," + std::to_string(c.y) + " --screenshot " +
                      std::to_string(kHeld + 1) + ":" + shot)
                  .status,
              0);
    EXPECT_TRUE(SameAbove(ReadPng(shot), ReadPng(dir.File(std::to_string(c.shown) + ".png")),
                          views::kTimelineArea.top))
        << c.x << "," << c.y;
  }
}

TEST(Timeline, AColumnOfTheStripIsAFlipOfTheHistory) {
  views::FlipHistory history(60);
  for (int flip = 101; flip <= 400; ++flip) history.Keep(flip, FrameRecord{});
  struct Case {
    int newest, x, y;
    std::optional<int> flip;
  };
  const Case cases[] = {
      {400, 0, 450, 101},
      {400, 8, 450, 101},
      {400, 631, 450, 400},
      {400, 639, 479, 400},
      {400, 320, 450, 251},
      {300, 631, 450, 300},
      {300, 8, 450, 101},
      {400, 320, 407, std::nullopt},
      {400, 320, 480, std::nullopt},
      {100, 320, 450, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(views::TimelineFlipAt(history, c.newest, c.x, c.y), c.flip)
        << c.newest << " " << c.x << "," << c.y;
  }
  const views::HistoryPlace newest{&history, 400, 400}, back{&history, 360, 400};
  EXPECT_EQ(views::HistoryPlaceText(newest), "flip 400, the newest");
  EXPECT_EQ(views::HistoryPlaceText(back), "flip 360, 40 before the newest");
}

// A live presentation (the desktop's, the Windows window's and the page's loop) over a display
// that only keeps what it is shown, with input scripted by the refresh it arrives at.
class LiveDisplay : public views::Presentation {
 public:
  LiveDisplay() : Presentation(Options{}, Run::Live) {}
  void RestoreDisplay() override {}
  std::uint32_t ClockSeed() override { return 0; }
  bool CloseRequested() override { return false; }
  void StartSound(Mixer& /*mixer*/) override {}
  void LockSound() override {}
  void UnlockSound() override {}
  void Finish() override {}

  std::map<int, std::vector<views::Input>> script;  // by the refresh after which it arrives
  std::vector<Pixel> shownCorner;                   // the top-left pixel of each picture shown
  std::vector<Pixel> shownFoot;  // a pixel under the strip and the pause's tag of each picture shown

  // As the page does: its own timeline beside the picture.
  void TimelineOnPage() { ShowTimelineElsewhere(); }

 protected:
  void OpenDisplay(int /*width*/, int /*height*/, int /*refresh*/) override {}
  void ShowPicture(const Image& picture, int /*flipNumber*/) override {
    shownCorner.push_back(picture.At(0, 0));
    shownFoot.push_back(picture.At(320, 450));
    ++refreshes_;
  }
  bool WaitRefresh() override {
    ++refreshes_;
    return false;
  }
  std::int64_t RealTimeUs() override { return refreshes_ * 16'667; }
  void TakeInput(std::vector<views::Input>& arrived, int /*flipsShown*/) override {
    auto due = script.begin();
    while (due != script.end() && due->first <= refreshes_) {
      arrived.insert(arrived.end(), due->second.begin(), due->second.end());
      due = script.erase(due);
    }
  }

 private:
  std::int64_t refreshes_ = 0;
};

// A frame of one fill of the whole screen in the flip's own colour.
FrameRecord FilledFrame(int flip, Image& frame) {
  FrameRecord record;
  DrawCall fill;
  fill.kind = DrawCall::Kind::Fill;
  fill.rect = {0, 0, 640, 480};
  fill.color = flip;
  record.calls.push_back(fill);
  frame = Image(640, 480, PixelFromColor(flip));
  return record;
}

TEST(Rewind, ALivePauseStepsBackAndTakesATimelineClickFromTheProgram) {
  // Paused at flip 30: B twice shows 28, a click on the strip's left end the oldest flip (1),
  // N the one after it; P goes on, and the program gets every key but never the click.
  LiveDisplay display;
  display.TakeDisplay(640, 480, 60);
  auto key = [](char c) { return views::Input::Typed(c); };
  Image frame;
  for (int flip = 1; flip < 30; ++flip) display.Present(frame, flip, FilledFrame(flip, frame));
  display.script[29] = {key('p')};
  display.script[31] = {key('b'), key('b')};
  display.script[33] = {views::Input::Click(0, 450)};
  display.script[35] = {key('n')};
  display.script[37] = {key('p')};
  display.shownCorner.clear();
  display.Present(frame, 30, FilledFrame(30, frame));
  std::vector<Pixel> distinct;
  for (Pixel p : display.shownCorner) {
    if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
  }
  EXPECT_EQ(distinct, (std::vector<Pixel>{PixelFromColor(30), PixelFromColor(28), PixelFromColor(1),
                                          PixelFromColor(2)}));
  std::deque<InputEvent> program;
  display.CollectInput(program, 30);
  std::vector<int> keys;
  for (const InputEvent& event : program) {
    EXPECT_EQ(event.kind, InputEvent::Kind::Key);
    keys.push_back(event.code);
  }
  EXPECT_EQ(keys, (std::vector<int>{'p', 'b', 'b', 'n', 'p'}));
  EXPECT_EQ(display.ShownFromHistory(), 0);
}

// The distinct pixels in the order shown.
std::vector<Pixel> Distinct(const std::vector<Pixel>& shown) {
  std::vector<Pixel> distinct;
  for (Pixel p : shown) {
    if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
  }
  return distinct;
}

TEST(Rewind, ThePagesSliderShowsTheFlipItAsksForAndTheProgramGetsNoneOfIt) {
  // The page's timeline stands beside the picture: paused at flip 30, a flip asked for is
  // shown (one before the oldest kept, the oldest; one past the newest, the newest), with no
  // strip and no pause's tag over the picture, and a click where the strip would be is the
  // program's. A flip asked for while running does nothing.
  LiveDisplay display;
  display.TimelineOnPage();
  display.TakeDisplay(640, 480, 60);
  Image frame;
  for (int flip = 1; flip < 30; ++flip) display.Present(frame, flip, FilledFrame(flip, frame));
  using views::Input;
  display.script[29] = {Input::GoToFlip(5), Input::Typed('p')};
  display.script[31] = {Input::GoToFlip(10)};
  display.script[33] = {Input::GoToFlip(-4)};
  display.script[35] = {Input::GoToFlip(29)};
  display.script[37] = {Input::GoToFlip(500)};
  display.script[39] = {Input::Click(320, 450)};
  display.script[41] = {Input::GoToFlip(20), Input::Typed('b')};
  display.script[43] = {Input::Typed('p')};
  display.shownCorner.clear();
  display.shownFoot.clear();
  display.Present(frame, 30, FilledFrame(30, frame));
  const std::vector<Pixel> expected = {PixelFromColor(30), PixelFromColor(10), PixelFromColor(1),
                                       PixelFromColor(29), PixelFromColor(30), PixelFromColor(19)};
  EXPECT_EQ(Distinct(display.shownCorner), expected);
  EXPECT_EQ(Distinct(display.shownFoot), expected) << "nothing drawn over the picture's foot";
  std::deque<InputEvent> program;
  display.CollectInput(program, 30);
  std::vector<std::string> got;
  for (const InputEvent& event : program) {
    got.push_back(event.kind == InputEvent::Kind::Key
                      ? "key " + std::to_string(event.code)
                      : "click " + std::to_string(event.x) + "," + std::to_string(event.y));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"key 112", "click 320,450", "key 98", "key 112"}));
  EXPECT_EQ(display.ShownFromHistory(), 0);
}

// A timeline's series with its values as text, so that "none" (NaN) compares equal to itself.
struct Plot {
  int oldest;
  std::vector<double> layer, size;
  std::vector<int> marks;
};
bool operator==(const Plot& a, const Plot& b) {
  auto words = [](const std::vector<double>& values) {
    std::vector<std::string> out;
    for (double v : values) out.push_back(std::isnan(v) ? "none" : std::to_string(v));
    return out;
  };
  return a.oldest == b.oldest && words(a.layer) == words(b.layer) && words(a.size) == words(b.size) &&
         a.marks == b.marks;
}
std::ostream& operator<<(std::ostream& out, const Plot& plot) {
  out << "from " << plot.oldest << ":";
  for (std::size_t i = 0; i < plot.marks.size(); ++i) {
    out << " (" << plot.layer[i] << ", " << plot.size[i] << ", " << plot.marks[i] << ")";
  }
  return out;
}
Plot Plotted(const views::TimelineSeries& series) {
  return {series.oldest, series.layer, series.size, {series.marks.begin(), series.marks.end()}};
}

TEST(Timeline, TheSeriesPlotsTheMembersByTheirRolesAndMarksBouncesCatchesAndClicks) {
  // A description with every role, and a member of none whose change marks nothing.
  auto members = std::make_shared<StateDescription>();
  const std::pair<const char*, StateMember::Role> described[] = {
      {"Stackel", StateMember::Role::Layer},  {"BallSize", StateMember::Role::Size},
      {"zUp", StateMember::Role::Direction},  {"zRight", StateMember::Role::Direction},
      {"catching", StateMember::Role::Catch}, {"FrameCount", StateMember::Role::None}};
  for (const auto& [name, role] : described) {
    StateMember member;
    member.name = name;
    member.role = role;
    members->push_back(member);
  }
  const std::vector<std::vector<double>> values = {
      {1, 0.5, -1, 0, 0, 5},     // 11
      {1, 0.625, -1, 0, 0, 6},   // 12: only FrameCount changed
      {2, 0.75, 0, 0, 0, 7},     // 13: a bounce (zUp)
      {2, 0.75, 0, -1, -1, 8},   // 14: a bounce (zRight) and the catch begins
      {2, 0.875, 0, -1, -1, 9},  // 15: the catch goes on; a click after it
      {3, 0.75, 0, -1, 0, 10},   // 16: the catch ends
  };
  views::FlipHistory history(60);
  for (std::size_t i = 0; i < values.size(); ++i) {
    FrameRecord record;
    record.scene.state = members;
    record.stateValues = values[i];
    history.Keep(11 + static_cast<int>(i), record);
    if (i == 4) history.MarkClick();
  }
  constexpr double kNone = views::TimelineSeries::kNone;
  EXPECT_EQ(Plotted(views::TimelineSeriesOf(history, 16)),
            (Plot{11, {1, 1, 2, 2, 2, 3}, {0.5, 0.625, 0.75, 0.75, 0.875, 0.75}, {0, 0, 1, 3, 4, 0}}));
  // Up to a flip the pause holds before the newest; a flip without values has none plotted.
  EXPECT_EQ(views::TimelineSeriesOf(history, 13).Count(), 3U);
  EXPECT_EQ(views::TimelineSeriesOf(history, 10).Count(), 0U);
  FrameRecord bare;
  bare.scene.state = members;
  history.Keep(17, bare);
  EXPECT_EQ(Plotted(views::TimelineSeriesOf(history, 17)), (Plot{11,
                                                                 {1, 1, 2, 2, 2, 3, kNone},
                                                                 {0.5, 0.625, 0.75, 0.75, 0.875, 0.75, kNone},
                                                                 {0, 0, 1, 3, 4, 0, 0}}));
  // With no description, only the clicks.
  views::FlipHistory undescribed(60);
  undescribed.Keep(1, FrameRecord{});
  undescribed.MarkClick();
  undescribed.Keep(2, FrameRecord{});
  EXPECT_EQ(Plotted(views::TimelineSeriesOf(undescribed, 2)),
            (Plot{1, {kNone, kNone}, {kNone, kNone}, {4, 0}}));
}

// The KeyPress records of the views' keys, taken out.
std::vector<std::string> WithoutKeys(const std::string& trace, const std::set<std::int64_t>& keys,
                                     int& taken) {
  std::vector<std::string> lines;
  taken = 0;
  for (const TraceRecord& r : ReadTrace(trace)) {
    if (r.op() == "KeyPress" && keys.count(r.Int("code")) != 0) {
      ++taken;
      continue;
    }
    lines.push_back(r.line());
  }
  return lines;
}

TEST(Rewind, TheHistoryAndStateKeysChangeNothingButTheirKeyPresses) {
  testing::TempDir dir;
  const std::string keys = Key(1899, 'v') + Key(1999, 'p') + Keys(1999, 'b', 4) + Key(2005, 'B') +
                           Key(2006, 'n') + Key(2007, 'V') + Key(2020, 'p') + Key(2030, 'b');
  ASSERT_EQ(Stackel(std::string(kScene) + keys + " --trace " + dir.File("keys.jsonl") + " --audio-out " +
                    dir.File("keys.wav"))
                .status,
            0);
  ASSERT_EQ(Stackel(std::string(kScene) + " --trace " + dir.File("plain.jsonl") + " --audio-out " +
                    dir.File("plain.wav"))
                .status,
            0);
  int taken = 0, none = 0;
  const std::set<std::int64_t> viewKeys{'b', 'B', 'v', 'V', 'p', 'n'};
  EXPECT_EQ(WithoutKeys(dir.File("keys.jsonl"), viewKeys, taken),
            WithoutKeys(dir.File("plain.jsonl"), viewKeys, none));
  EXPECT_EQ(taken, 11);
  EXPECT_EQ(none, 0);
  EXPECT_TRUE(Bytes(dir.File("keys.wav")) == Bytes(dir.File("plain.wav")));
}

// The flat object of state.json as name -> text of the value.
std::map<std::string, std::string> ReadState(const std::string& path) {
  std::map<std::string, std::string> state;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t open = line.find('"'), close = line.find("\": ");
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string value = line.substr(close + 3);
    if (!value.empty() && value.back() == ',') value.pop_back();
    state[line.substr(open + 1, close - open - 1)] = value;
  }
  return state;
}

TEST(Rewind, StateJsonAgreesWithTheTrace) {
  // Flips of the scene, and the first flips of the catch that the trace shows by its sound.
  testing::TempDir dir;
  const std::string trace = dir.File("trace.jsonl");
  ASSERT_EQ(Stackel("--headless --seed 1 --frames 6000 --trace " + trace).status, 0);
  const std::vector<TraceRecord> records = ReadTrace(trace);
  const auto frames = testing::SplitAfter(records, "Flip");
  int catchFlip = 0;
  for (std::size_t i = 0; i < frames.size() && catchFlip == 0; ++i) {
    for (const TraceRecord& r : frames[i]) {
      if (r.op() == "Play" && r.Str("buffer") == "sound5.wav") catchFlip = static_cast<int>(i) + 1;
    }
  }
  ASSERT_GT(catchFlip, 0) << "no catch in the run";
  for (int flip : {1300, 1654, 2222, catchFlip - 40, catchFlip, catchFlip + 3}) {
    const std::string capture = dir.File("capture" + std::to_string(flip));
    ASSERT_EQ(
        Stackel("--headless --seed 1 --frames 6000 --capture " + std::to_string(flip) + ":" + capture).status,
        0);
    std::map<std::string, std::string> state = ReadState(capture + "/state.json");
    ASSERT_FALSE(state.empty()) << flip;
    for (const char* flag : {"Busy", "Receding", "AdvanceB", "Flash(0)", "BallSpin(1)"}) {
      EXPECT_TRUE(state[flag] == "-1" || state[flag] == "0") << flag << " at " << flip;
    }
    for (const char* boolean : {"zUp", "zDown", "Fidget", "LoopUntilWeDrop"}) {
      EXPECT_TRUE(state[boolean] == "true" || state[boolean] == "false") << boolean << " at " << flip;
    }
    const std::vector<TraceRecord>& frame = frames[static_cast<std::size_t>(flip) - 1];
    // The layers in the order drawn: the ball's slot among what stands in front of it.
    std::vector<std::string> order;
    std::optional<TraceRecord> ball;
    for (const TraceRecord& r : frame) {
      if (r.op() != "Blt") continue;
      order.push_back(r.Str("src"));
      if (r.Str("src").rfind("ball", 0) == 0) ball = r;
    }
    ASSERT_TRUE(ball) << flip;
    const std::size_t slot = std::find(order.begin(), order.end(), ball->Str("src")) - order.begin();
    EXPECT_EQ(std::stoi(state["Stackel"]), static_cast<int>(order.size() - 1 - slot)) << flip;
    EXPECT_EQ(ball->Str("src"), "ball" + state["aFrame"] + ".bmp") << flip;
    const auto dst = ball->Rect("dst");
    const auto src = ball->Rect("srect");
    const std::int64_t left = std::stoll(state["aLeft"]), top = std::stoll(state["aTop"]);
    const std::int64_t wide = std::stoll(state["aWide"]), high = std::stoll(state["aHigh"]);
    const double size = std::stod(state["BallSize"]);
    // Cut at the screen's edges, the rectangle is the ball's place at its size.
    EXPECT_EQ(dst[0], std::max<std::int64_t>(left, 0)) << flip;
    EXPECT_EQ(dst[1], std::max<std::int64_t>(top, 0)) << flip;
    if (left >= 0 && top >= 0 && dst[2] < 640 && dst[3] < 480) {
      EXPECT_NEAR(static_cast<double>(dst[2] - left), size * static_cast<double>(wide), 1.0) << flip;
      EXPECT_NEAR(static_cast<double>(dst[3] - top), size * static_cast<double>(high), 1.0) << flip;
      EXPECT_EQ(src[2] - src[0], wide) << flip;
      EXPECT_EQ(src[3] - src[1], high) << flip;
    }
    // The catch runs from its first hold; forty flips before, it had not begun.
    if (flip == catchFlip || flip == catchFlip + 3) {
      EXPECT_EQ(state["Busy"], "-1") << flip;
    } else if (flip == catchFlip - 40) {
      EXPECT_EQ(state["Busy"], "0") << flip;
    }
  }
}

// A frame record with the given calls' texts, for the history's memory.
FrameRecord RecordOf(int calls, std::uint64_t picturesLetGo) {
  FrameRecord record;
  record.picturesLetGo = picturesLetGo;
  for (int i = 0; i < calls; ++i) {
    DrawCall call;
    call.kind = DrawCall::Kind::Text;
    call.text = "a text long enough to be kept apart from its string " + std::to_string(i);
    call.font.name = "DejaVu Sans";
    record.calls.push_back(call);
  }
  record.stateValues.assign(60, 1.0);
  return record;
}

TEST(FlipHistory, KeepsTenSecondsWithinItsBudgetAndNothingFromBeforeAPictureLetGo) {
  struct Case {
    int refresh, calls;
    std::size_t kept;  // after 3000 flips
  };
  const Case cases[] = {
      {60, 30, 601},
      {144, 30, 1441},
      // Frames so large that ten seconds would not fit: the budget decides.
      {60, 20000, 0},
  };
  for (const Case& c : cases) {
    views::FlipHistory history(c.refresh);
    const FrameRecord record = RecordOf(c.calls, 0);
    std::size_t most = 0;
    for (int flip = 1; flip <= 3000; ++flip) {
      history.Keep(flip, record);
      most = std::max(most, history.Bytes());
    }
    EXPECT_LE(most, views::FlipHistory::kBudgetBytes) << c.refresh;
    if (c.kept != 0) {
      EXPECT_EQ(history.Size(), c.kept) << c.refresh;
    }
    EXPECT_EQ(history.Newest(), 3000);
    EXPECT_EQ(history.Oldest(), 3000 - static_cast<int>(history.Size()) + 1);
    ASSERT_NE(history.Find(3000), nullptr);
    EXPECT_EQ(history.Find(history.Oldest() - 1), nullptr);
  }
  // A picture let go since: what came before it is dropped.
  views::FlipHistory history(60);
  for (int flip = 1; flip <= 100; ++flip) history.Keep(flip, RecordOf(3, 0));
  history.Keep(101, RecordOf(3, 1));
  EXPECT_EQ(history.Size(), 1U);
  EXPECT_EQ(history.Oldest(), 101);
}

// The headless backend with the history's largest memory noted at every flip.
class MeasuredBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Present(const Image& frame, int flipNumber, const FrameRecord& record) override {
    HeadlessBackend::Present(frame, flipNumber, record);
    most = std::max(most, history().Bytes());
    fewest = flipNumber > 2000 ? std::min(fewest, history().Size()) : fewest;
  }
  std::size_t most = 0;
  std::size_t fewest = ~std::size_t{0};
};

TEST(FlipHistory, StaysWithinItsBoundOverAHalfHourRun) {
  Options options;
  options.headless = true;
  options.seed = 5;
  options.assetDir = STACKEL_BINARY_DIR;
  options.frames = 30 * 60 * 60;
  // A click now and then keeps the ball changing layers all along.
  for (int flip = 1500; flip < *options.frames; flip += 600) options.clicks.push_back({flip, 235, 334});
  MeasuredBackend backend(options);
  Program program(backend, options);
  ASSERT_EQ(program.Run(), 0);
  EXPECT_EQ(backend.Flips(), *options.frames);
  EXPECT_LE(backend.most, views::FlipHistory::kBudgetBytes);
  EXPECT_GE(backend.fewest, 601U);
  std::printf("the history at most %zu bytes, at least %zu flips after the title screens\n", backend.most,
              backend.fewest);
}

struct RecordedRun {
  const char* name;
  std::string options;
  int shot;  // a flip whose picture is compared
};

const RecordedRun kRecordedRuns[] = {
    {"clicks, keys of the views and of the program",
     "--seed 1 --frames 2100 --click 1600:235,334 --click 1700:235,334 --key 1650:120 --key 1660:112 --key "
     "1670:98 "
     "--key 1680:112 --key 1800:32",
     1665},
    {"a tick counter that wraps, at 144 Hz",
     "--seed 9 --frames 3000 --refresh 144 --tick-start 2147480000 --click 2000:235,334", 2100},
    {"the seed from the clock, at 30 Hz", "--frames 1500 --refresh 30 --tick-start -5000", 1450},
    {"the goodbye screen to its end", "--seed 2 --key 1300:32", 1310},
};

TEST(Replay, GivesTheRecordedRunsTraceSoundAndPicturesByteForByte) {
  for (const RecordedRun& run : kRecordedRuns) {
    testing::TempDir dir;
    auto outputs = [&](const std::string& name) {
      return " --trace " + dir.File(name + ".jsonl") + " --audio-out " + dir.File(name + ".wav") +
             " --screenshot " + std::to_string(run.shot) + ":" + dir.File(name + ".png");
    };
    ASSERT_EQ(Stackel("--headless " + run.options + outputs("recorded")).status, 0) << run.name;
    const Ran replayed = Stackel("--headless --replay " + dir.File("recorded.jsonl") + outputs("replayed"));
    EXPECT_EQ(replayed.status, 0) << run.name << ": " << replayed.err;
    EXPECT_EQ(replayed.err, "") << run.name;
    for (const char* ending : {".jsonl", ".wav", ".png"}) {
      const std::string recorded = Bytes(dir.File(std::string("recorded") + ending));
      EXPECT_FALSE(recorded.empty()) << run.name << ending;
      EXPECT_TRUE(recorded == Bytes(dir.File(std::string("replayed") + ending))) << run.name << ending;
    }
  }
}

TEST(Replay, ShowsAnyMomentOfTheRunWithTheViewsKeysGivenBeside) {
  // The recorded run's flip 2050 with the x-ray turned on beside it is the x-ray a run with that
  // key showed; the trace stays the recorded one, the key being the views' alone.
  testing::TempDir dir;
  const std::string run = std::string(kScene) + " --trace " + dir.File("plain.jsonl");
  ASSERT_EQ(Stackel(run).status, 0);
  ASSERT_EQ(
      Stackel(std::string(kScene) + Key(2040, 'x') + " --screenshot 2050:" + dir.File("xray.png")).status, 0);
  const Ran replayed =
      Stackel("--headless --replay " + dir.File("plain.jsonl") + Key(2040, 'x') + " --trace " +
              dir.File("replayed.jsonl") + " --screenshot 2050:" + dir.File("replayed.png") +
              " --capture 2050:" + dir.File("capture"));
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_TRUE(Bytes(dir.File("replayed.jsonl")) == Bytes(dir.File("plain.jsonl")));
  EXPECT_TRUE(Bytes(dir.File("replayed.png")) == Bytes(dir.File("xray.png")));
  EXPECT_FALSE(Bytes(dir.File("capture/state.json")).empty());
}

// The line a message names: "... line N ...".
int NamedLine(const std::string& message) {
  const std::size_t at = message.find(" line ");
  return at == std::string::npos ? 0 : std::atoi(message.c_str() + at + 6);
}

TEST(Replay, ADamagedTraceNamesItsLineAndKeepsTheOutputsUpToThere) {
  testing::TempDir dir;
  const std::string recorded = dir.File("recorded.jsonl");
  ASSERT_EQ(Stackel("--headless " + kRecordedRuns[0].options + " --trace " + recorded).status, 0);
  const std::string text = Bytes(recorded);
  const std::vector<std::string> lines = LinesOf(text);
  auto lineWith = [&](const std::string& piece, int nth = 1) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(piece) != std::string::npos && --nth == 0) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  auto join = [](const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
  };
  auto replaced = [&](int line, const std::string& with) {
    std::vector<std::string> edited = lines;
    edited[static_cast<std::size_t>(line) - 1] = with;
    return join(edited);
  };
  const int blt = lineWith("\"op\":\"Blt\"", 3000), tick = lineWith("GetTickCount", 1500),
            rnd = lineWith("\"op\":\"Rnd\"", 20), click = lineWith("\"op\":\"Click\""),
            flip = lineWith("\"op\":\"Flip\"", 1500);
  for (int line : {blt, tick, rnd, click, flip}) ASSERT_GT(line, 0);
  // Saved at flip 1500: the lines up to it, whole.
  const std::string savedAt = join({lines.begin(), lines.begin() + flip});
  struct Damage {
    const char* name;
    std::string trace;
    int line;  // the line named; 0 where the program only leaves it later
    const char* says;
  };
  std::string cutMidLine = join({lines.begin(), lines.begin() + 999});
  cutMidLine += lines[999].substr(0, 20);
  std::string another = lines[0];
  another.insert(another.size() - 2, ",\"version\":\"0.1\"");
  const std::string otherVersion = replaced(1, another);
  std::string stray = tick > 0 ? lines[static_cast<std::size_t>(tick) - 1] : "";
  const Damage damages[] = {
      {"cut in the middle of a line", cutMidLine, 1000, "cut short in the middle"},
      {"cut at the end of a line", join({lines.begin(), lines.begin() + 1000}), 1001, "the trace ends here"},
      {"empty", "", 1, "the trace ends here"},
      {"a line that is no record", replaced(blt, "{\"op\":\"Blt\",\n"), blt, "damaged, "},
      {"a record that differs", replaced(blt, "{\"op\":\"Blt\",\"dst\":[0,0,1,1]}\n"), blt, "the run makes"},
      {"a reading the trace does not have there", replaced(tick, "{\"op\":\"Rnd\",\"value\":0.5}\n"), tick,
       "reads the tick counter"},
      {"a tick reading beyond 32 bits", replaced(tick, "{\"op\":\"GetTickCount\",\"value\":4294967296}\n"),
       tick, "damaged, "},
      {"a random number outside [0, 1)", replaced(rnd, "{\"op\":\"Rnd\",\"value\":1.5}\n"), rnd, "damaged, "},
      {"a click moved off the target", replaced(click, "{\"op\":\"Click\",\"x\":5,\"y\":5,\"hit\":true}\n"),
       click, "the run makes"},
      {"another version's first record", otherVersion, 1, "the run makes"},
      {"a trace that goes on after the end", text + lines[0], static_cast<int>(lines.size()) + 1,
       "the run has ended where the trace goes on"},
      {"lines of Windows", replaced(2, lines[1].substr(0, lines[1].size() - 1) + "\r\n"), 2, "damaged, "},
      // Only a saved run's End right after its last flip ends the replay there.
      {"a saved end away from a flip",
       savedAt + lines[static_cast<std::size_t>(flip)] + std::string(kSavedEnd), flip + 2, "the run makes"},
      {"a saved end that is not the last line",
       savedAt + std::string(kSavedEnd) + lines[static_cast<std::size_t>(flip)], flip + 1, "the run makes"},
      {"a saved end with a failure's status", savedAt + "{\"op\":\"End\",\"code\":1,\"saved\":true}\n",
       flip + 1, "the run makes"},
  };
  for (const Damage& damage : damages) {
    const std::string damaged = dir.File("damaged.jsonl"), out = dir.File("out.jsonl");
    WriteText(damaged, damage.trace);
    std::remove(out.c_str());
    const Ran run = Stackel("--headless --replay " + damaged + " --trace " + out);
    EXPECT_EQ(run.status, 1) << damage.name;
    // One line, naming the trace and its line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << damage.name << ": " << run.err;
    EXPECT_NE(run.err.find(damaged + " line " + std::to_string(damage.line) + ": "), std::string::npos)
        << damage.name << ": " << run.err;
    EXPECT_NE(run.err.find(damage.says), std::string::npos) << damage.name << ": " << run.err;
    // The trace written holds the lines before, whole.
    const int named = NamedLine(run.err);
    ASSERT_GT(named, 0) << damage.name;
    const std::string written = Bytes(out);
    EXPECT_EQ(written, join({lines.begin(),
                             lines.begin() + std::min<std::ptrdiff_t>(
                                                 named - 1, static_cast<std::ptrdiff_t>(lines.size()))}))
        << damage.name;
  }
}

TEST(Replay, ARunSavedAtAFlipReplaysToThatFlipAndEndsThere) {
  // A run saved while it went on (the page's Save run): its trace up to a flip, whole lines,
  // and the saved End record. Its replay shows that flip as the run did and writes the same
  // trace, ending where it ends, without the shutdown the run had not reached.
  testing::TempDir dir;
  const std::string recorded = dir.File("recorded.jsonl");
  ASSERT_EQ(Stackel("--headless " + kRecordedRuns[0].options + " --trace " + recorded +
                    " --screenshot 1700:" + dir.File("recorded.png"))
                .status,
            0);
  const std::string text = Bytes(recorded);
  const std::string flip = "{\"op\":\"Flip\",\"flags\":1,\"n\":1700}\n";
  const std::size_t at = text.find(flip);
  ASSERT_NE(at, std::string::npos);
  const std::string saved = text.substr(0, at + flip.size()) + "{\"op\":\"End\",\"code\":0,\"saved\":true}\n";
  ASSERT_NE(saved.find("\"op\":\"Click\""), std::string::npos);
  ASSERT_NE(saved.find("\"op\":\"KeyPress\""), std::string::npos);
  WriteText(dir.File("saved.jsonl"), saved);
  const Ran replayed = Stackel("--headless --replay " + dir.File("saved.jsonl") + " --trace " +
                               dir.File("replayed.jsonl") + " --screenshot 1700:" + dir.File("replayed.png"));
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  EXPECT_TRUE(Bytes(dir.File("replayed.jsonl")) == saved);
  EXPECT_TRUE(Bytes(dir.File("replayed.png")) == Bytes(dir.File("recorded.png")));
}

TEST(Replay, ReadsATraceFromAPipeAsItsWriterWritesIt) {
  // A FIFO whose writer comes a second after the replay has opened it, and a pipe on standard
  // input: each is read to its end, and the replay writes the same trace.
  testing::TempDir dir;
  const std::string recorded = dir.File("recorded.jsonl"), fifo = dir.File("fifo");
  ASSERT_EQ(Stackel("--headless --seed 4 --frames 400 --trace " + recorded).status, 0);
  ASSERT_EQ(std::system(("mkfifo " + fifo).c_str()), 0);
  const std::string later = "(sleep 1; cat " + recorded + " >" + fifo + ") & ";
  const std::string program = std::string(STACKEL_EXECUTABLE) + " --headless --replay ";
  EXPECT_EQ(std::system((later + program + fifo + " --trace " + dir.File("fifo.jsonl")).c_str()), 0);
  EXPECT_TRUE(Bytes(dir.File("fifo.jsonl")) == Bytes(recorded));
  EXPECT_EQ(
      std::system(
          ("cat " + recorded + " | " + program + "/dev/stdin --trace " + dir.File("pipe.jsonl")).c_str()),
      0);
  EXPECT_TRUE(Bytes(dir.File("pipe.jsonl")) == Bytes(recorded));
}

TEST(Replay, RefusesWhatTheTraceSaysAndATraceThatCannotBeRead) {
  struct Case {
    std::string arguments;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--headless --replay t.jsonl --seed 3", 2, "--seed cannot be given with --replay"},
      {"--headless --replay t.jsonl --frames 30", 2, "--frames cannot be given with --replay"},
      {"--headless --replay t.jsonl --refresh 30", 2, "--refresh cannot be given with --replay"},
      {"--headless --replay t.jsonl --click 3:1,1", 2, "--click cannot be given with --replay"},
      {"--headless --replay t.jsonl --trace t.jsonl", 2, "name the same file"},
      {"--headless --replay /nonexistent/t.jsonl", 1,
       "--replay /nonexistent/t.jsonl: No such file or directory"},
      // A device that never ends is refused at a bound, not read until memory runs out.
      {"--headless --replay /dev/zero", 1, "--replay /dev/zero: more than 256 MiB from a pipe or device"},
  };
  for (const Case& c : cases) {
    const Ran run = Stackel(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
  }
}

}  // namespace
}  // namespace stackel
