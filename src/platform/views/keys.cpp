// The table of keys: one row a key.
#include "platform/views/keys.h"

#include <algorithm>
#include <iterator>

namespace stackel::views {
namespace {

using enum Key;
using A = KeyAction;

// Letters stand here in lower case, because KeyTyping lowers what was typed before it compares. An
// action may have several rows, as NextCall has for the full stop and the right arrow, but RowOf
// stops at the first row of a key, so a key should have one.
constexpr KeyRow kKeys[] = {
    // The views', in the help panel's order.
    {X, "X", 'x', A::XRay, "x-ray: blits, clip, layers, key colour"},
    {E, "E", 'e', A::Exploded, "exploded view of the layers"},
    {P, "P", 'p', A::Pause, "pause / resume"},
    {N, "N", 'n', A::OneFrame, "one frame (paused); on through the history"},
    {B, "B", 'b', A::Back, "back a flip through the history (paused)"},
    {S, "S", 's', A::Slow, "slow motion, a quarter speed"},
    {V, "V", 'v', A::StateView, "the scene's state, what changed marked"},
    {C, "C", 'c', A::StepView, "step through the frame's calls\n. , or arrows: call by call"},
    {H, "H", 'h', A::Help, "this help"},
    // The step view's, while it is on.
    {Period, ".", '.', A::NextCall, "the step view's next call"},
    {Comma, ",", ',', A::PreviousCall, "the step view's call before"},
    {Right, "Right", kNoCharacter, A::NextCall, "the step view's next call"},
    {Left, "Left", kNoCharacter, A::PreviousCall, "the step view's call before"},
    {Home, "Home", kNoCharacter, A::FirstCall, "the step view's first call"},
    {End, "End", kNoCharacter, A::LastCall, "the step view's last call"},
    {O, "O", 'o', A::LeaveOut, "the step view's call left out or brought back"},
    {K, "K", 'k', A::NoKey, "the step view's call drawn without its colour key or with it"},
    {LeftBracket, "[", '[', A::Earlier, "the step view's call a place earlier"},
    {RightBracket, "]", ']', A::Later, "the step view's call a place later"},
    {U, "U", 'u', A::UndoEdits, "every edit of the step view undone"},
    // The backend's.
    {AltEnter, "Alt+Enter", kNoCharacter, A::FullScreen, "full screen or a window"},
    {Escape, "Escape", 27, A::LeaveFullScreen, "leaves full screen"},
    {M, "M", 'm', A::Mute, "the sound off and on"},
    // The program's.
    {Space, "space bar", ' ', A::None, "the goodbye screen, then the end"},
    {Enter, "Enter", 13, A::None, ""},
    {Backspace, "Backspace", 8, A::None, ""},
    {Tab, "Tab", 9, A::None, ""},
    {Typed, "any other character", kNoCharacter, A::None, ""},
};

// In KeyAction's order.
constexpr std::string_view kActionNames[] = {
    "none",      "xray",   "exploded",   "pause",     "one-frame",     "slow",        "step-view",
    "help",      "back",   "state-view", "next-call", "previous-call", "first-call",  "last-call",
    "leave-out", "no-key", "earlier",    "later",     "undo-edits",    "full-screen", "leave-full-screen",
    "mute",
};
// Catches a name missing or left over when KeyAction grows, as long as Mute stays its last value.
// It compares counts only: two names swapped would still compile.
static_assert(std::size(kActionNames) == static_cast<std::size_t>(KeyAction::Mute) + 1);

constexpr int LowerCase(int character) {
  return character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
}

}  // namespace

std::span<const KeyRow> Keys() { return kKeys; }

// Returns a reference into the static table, so it stays valid. The search result is dereferenced
// unchecked, so a new Key value needs its row before anything asks for it.
const KeyRow& RowOf(Key key) {
  // Every key has its row: the table is checked whole by the tests.
  return *std::find_if(std::begin(kKeys), std::end(kKeys),
                       [key](const KeyRow& row) { return row.key == key; });
}

// Either case finds the same row: 'X' is lowered to 'x' and gives Key::X, while '7' has no row and
// gives Key::Typed.
Key KeyTyping(int character) {
  const int lower = LowerCase(character);
  for (const KeyRow& row : kKeys) {
    // The first test keeps a character of kNoCharacter from matching the rows that have none;
    // otherwise it would come back as Key::Right, the first of them.
    if (row.character != kNoCharacter && row.character == lower) return row.key;
  }
  return Key::Typed;
}

// A range over KeyAction's order, so Back and StateView count too, and an action inserted between
// XRay and StateView joins the help panel.
bool OnHelpPanel(KeyAction action) { return action >= A::XRay && action <= A::StateView; }

// Relies on FullScreen, LeaveFullScreen and Mute standing together in KeyAction.
bool IsBackendAction(KeyAction action) { return action >= A::FullScreen && action <= A::Mute; }

std::string_view ActionName(KeyAction action) { return kActionNames[static_cast<std::size_t>(action)]; }

// Keys with a character take the default: Escape gives 27, X gives 120. A new key without one
// needs a case here, or its kNoCharacter would go out as the code -1.
int PageCodeOf(Key key) {
  switch (key) {
    case Key::End:
      return -35;
    case Key::Home:
      return -36;
    case Key::Left:
      return -37;
    case Key::Right:
      return -39;
    case Key::Typed:
    case Key::AltEnter:
      return 0;
    default:
      return RowOf(key).character;
  }
}

// The key is found without regard to case but the character is kept as typed: 'X' gives Key::X
// with 'X', where Named(Key::X) carries the row's 'x'.
Input Input::Typed(int character, bool repeat) {
  return Input{Kind::Key, KeyTyping(character), character, repeat, 0, 0, 0, 0};
}

Input Input::Named(Key key, bool repeat) {
  return Input{Kind::Key, key, RowOf(key).character, repeat, 0, 0, 0, 0};
}

Input Input::Click(int x, int y) { return Input{Kind::Click, Key::Typed, kNoCharacter, false, x, y, 0, 0}; }

// The initialisers follow Input's field order, so the last two are call and flip; Key::Typed only
// fills the key's place.
Input Input::GoToCall(std::size_t call) {
  return Input{Kind::GoToCall, Key::Typed, kNoCharacter, false, 0, 0, call, 0};
}

Input Input::GoToFlip(int flip) {
  return Input{Kind::GoToFlip, Key::Typed, kNoCharacter, false, 0, 0, 0, flip};
}

}  // namespace stackel::views
