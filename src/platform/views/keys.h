// The presentation's keys, in one table above the backends: each key's name as the help, the
// manual and the README write it, the character it gives the program, and what it does
// besides. Each backend maps its platform's key events into `Key` in one function and says at
// its head which keys and features it supports; the presentation (presentation.h) carries out
// what a key does, the views' part and the backend's (full screen, sound) alike, and hands
// the character on to the program. A new key is one row of kKeys (keys.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace stackel::views {

enum class Key : std::uint8_t {
  Typed,  // any other key that types a character: the program's alone
  Space,
  Enter,
  Backspace,
  Tab,
  Escape,
  AltEnter,
  M,
  X,
  E,
  P,
  N,
  S,
  C,
  H,
  B,
  V,
  Period,
  Comma,
  Right,
  Left,
  Home,
  End,
  O,
  K,
  LeftBracket,
  RightBracket,
  U,
};

// What a key does besides reaching the program.
enum class KeyAction : std::uint8_t {
  None,  // nothing: the program's alone
  // The views' (frame_views.h), which the help panel lists, with the two below.
  XRay,
  Exploded,
  Pause,
  OneFrame,
  Slow,
  StepView,
  Help,
  // The history of the flips, the state view.
  Back,
  StateView,
  // The step view's, while it is on: going call by call, and the edits of the frame.
  NextCall,
  PreviousCall,
  FirstCall,
  LastCall,
  LeaveOut,
  NoKey,
  Earlier,
  Later,
  UndoEdits,
  // The backend's, where it supports them; a key held down does them once.
  FullScreen,       // full screen or a window
  LeaveFullScreen,  // a window, when in full screen
  Mute,             // what is heard off and on; the program's mix goes on
};

// The character of a key that types none: it never reaches the program.
constexpr int kNoCharacter = -1;

struct KeyRow {
  Key key;
  std::string_view name;  // as the help, the manual and the README write it
  int character;          // what the program gets: a letter's lower case (either case is the key), or none
  KeyAction action;
  // What it does, in a few words, or nothing: the program gets it and ignores it (the help
  // and the docs leave it out). For the views' keys the help panel's line, where a '\n'
  // continues on the next line, indented.
  std::string_view does;
};

// Every key the presentation names, the views' in the order the help panel lists them.
std::span<const KeyRow> Keys();
const KeyRow& RowOf(Key key);
inline KeyAction ActionOf(Key key) { return RowOf(key).action; }
// The key that types `character` (a letter in either case), or Key::Typed.
Key KeyTyping(int character);
// Whether the help panel lists the action's keys: the views' letters (the step view's
// stepping named on C's line).
bool OnHelpPanel(KeyAction action);
// Whether it is the backend's (full screen, sound).
bool IsBackendAction(KeyAction action);
// The action in one word or a few joined by '-': "xray", "next-call", "full-screen", "none".
std::string_view ActionName(KeyAction action);

// The page's code of a key (web_backend.cpp, web_facts.cpp): its character, or for the keys
// without one a negative code of their own; 0 for a key the page does not give (Alt+Enter,
// which the page carries out itself, and the typed characters, which it sends as they are).
int PageCodeOf(Key key);
constexpr int kStepViewKey = 'c';

// One key press, a click, a wish for one of the frame's calls or for a flip of the history, as
// a backend hands it to the presentation.
struct Input {
  enum class Kind : std::uint8_t { Key, Click, GoToCall, GoToFlip };
  Kind kind = Kind::Key;
  Key key = Key::Typed;
  int character = kNoCharacter;  // the character as typed (its case kept), or none
  bool repeat = false;           // the key's own repeat while it is held down
  int x = 0, y = 0;              // a left click, in 640 x 480 picture pixels
  std::size_t call = 0;          // GoToCall: the step view's call to show, from 0
  int flip = 0;                  // GoToFlip: the flip of the history to show

  // A key that types `character`: its row's key, or Key::Typed.
  static Input Typed(int character, bool repeat = false);
  // A key of the vocabulary, with its row's character.
  static Input Named(Key key, bool repeat = false);
  static Input Click(int x, int y);
  // The page's list of calls asks for one; the step view takes it while it is on.
  static Input GoToCall(std::size_t call);
  // The page's timeline asks for a flip of the history; the presentation shows it while paused.
  static Input GoToFlip(int flip);
};

}  // namespace stackel::views
