// Parsing the command line. Every number is checked whole and in range, so a typo ends the
// program before anything is set up instead of running a different demo.
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/backends/headless/frame_capture.h"
#include "platform/views/keys.h"

namespace stackel {
namespace {

// Reads a decimal number with both bounds included. from_chars skips no blanks and takes no plus
// sign, so " 5" and "+5" are refused, while "-5" is read and then held against the range.
long long ParseInteger(const std::string& text, const std::string& option, long long lo, long long hi) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Each test catches a different slip: ec a text without digits or a number too big for long
  // long, ptr a tail such as the x of "12x", and the last two a value outside the option's range.
  if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) {
    throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + text + "'");
  }
  return value;
}

// Splits "F:REST" at its first colon; the flip is from `lowest` on (0, before the first flip,
// for input; 1 for a picture).
std::pair<int, std::string> ParseFlipPrefixed(const std::string& text, const std::string& option,
                                              const std::string& form, int lowest = 0) {
  auto colon = text.find(':');
  if (colon == std::string::npos) throw UsageError(option + " takes " + form + ", not '" + text + "'");
  int flip =
      static_cast<int>(ParseInteger(text.substr(0, colon), option, lowest, std::numeric_limits<int>::max()));
  return {flip, text.substr(colon + 1)};
}

// One option of the command line: its name, what follows it, one line of help, and how its
// value is read into the options. Options without a value take an empty one.
struct CommandLineOption {
  std::string_view name;
  std::string_view alias;     // another spelling, or empty
  std::string_view argument;  // the value's form in the help, or empty for a plain switch
  std::string_view help;      // its help; a '\n' continues on the next line, indented
  // Checked by ParseOptions only after the whole line is read, so --headless may also follow the
  // option that needs it.
  bool headlessOnly;
  // A plain function pointer, so the table's lambdas can't capture anything. The option is passed
  // as the user typed it, for the messages.
  void (*read)(Options& o, const std::string& option, const std::string& value);
};

// The frame's size, which the pixels of --pixel lie in.
constexpr int kScreenWidth = 640, kScreenHeight = 480;

// "off:K", "nokey:K" or "move:K:J", K and J from 1.
FrameEdit ParseEdit(const std::string& text, const std::string& option) {
  const std::string form = option + " takes F:off:K, F:nokey:K or F:move:K:J, not '";
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw UsageError(form + text + "'");
  const std::string kind = text.substr(0, colon), rest = text.substr(colon + 1);
  const long long most = std::numeric_limits<int>::max();
  FrameEdit edit;
  if (kind == "off" || kind == "nokey") {
    edit.kind = kind == "off" ? FrameEdit::Kind::Off : FrameEdit::Kind::NoKey;
    edit.call = static_cast<std::size_t>(ParseInteger(rest, option, 1, most));
    return edit;
  }
  const auto second = rest.find(':');
  if (kind != "move" || second == std::string::npos) throw UsageError(form + text + "'");
  edit.kind = FrameEdit::Kind::Move;
  edit.call = static_cast<std::size_t>(ParseInteger(rest.substr(0, second), option, 1, most));
  edit.to = static_cast<std::size_t>(ParseInteger(rest.substr(second + 1), option, 1, most));
  return edit;
}

// Hands the value back so that the check fits inside an assignment. It matters for the paths:
// RefuseSharedOutputFiles takes an empty trace or sound path to mean that the option wasn't given.
std::string NonEmpty(const std::string& value, const std::string& message) {
  if (value.empty()) throw UsageError(message);
  return value;
}

// The options in the order the help lists them.
const CommandLineOption kOptions[] = {
    {"--window", "", "", "run in a window instead of full screen", false,
     [](Options& o, const std::string&, const std::string&) { o.window = true; }},
    {"--headless", "", "", "no window and no sound device: virtual display and clock", false,
     [](Options& o, const std::string&, const std::string&) { o.headless = true; }},
    {"--frames", "", "N", "headless: shut down right after flip N (status 0)", true,
     [](Options& o, const std::string& option, const std::string& value) {
       o.frames = ParseInteger(value, option, 1, std::numeric_limits<int>::max());
     }},
    {"--trace", "", "FILE", "write every platform call as JSON lines to FILE", false,
     [](Options& o, const std::string&, const std::string& value) {
       o.tracePath = NonEmpty(value, "--trace needs a file name");
     }},
    {"--replay", "", "TRACE",
     "run the program again from the trace of a run: its tick readings,\nrandom numbers, keys and clicks; "
     "the same trace is made",
     false,
     [](Options& o, const std::string&, const std::string& value) {
       o.replayPath = NonEmpty(value, "--replay needs a trace's file name");
     }},
    {"--seed", "", "N", "seed of the random generator (default: from the clock)", false,
     [](Options& o, const std::string& option, const std::string& value) {
       o.seed = static_cast<std::uint32_t>(ParseInteger(value, option, 0, 4294967295LL));
     }},
    {"--refresh", "", "HZ", "refresh rate of the 640x480 display (default 60)", false,
     [](Options& o, const std::string& option, const std::string& value) {
       o.refresh = static_cast<int>(ParseInteger(value, option, 1, 1000));
     }},
    {"--tick-start", "", "MS", "headless: first reading of the tick counter (default 1000)", false,
     [](Options& o, const std::string& option, const std::string& value) {
       o.tickStart =
           static_cast<std::int32_t>(ParseInteger(value, option, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
     }},
    {"--key", "", "F:CODE", "headless: a key press after flip F (repeatable)", true,
     [](Options& o, const std::string& option, const std::string& value) {
       auto [flip, rest] = ParseFlipPrefixed(value, option, "F:CODE");
       o.keys.push_back({flip, static_cast<int>(ParseInteger(rest, option, 0, 32767))});
     }},
    {"--click", "", "F:X,Y", "headless: a left click at (X, Y) after flip F (repeatable)", true,
     [](Options& o, const std::string& option, const std::string& value) {
       auto [flip, rest] = ParseFlipPrefixed(value, option, "F:X,Y");
       auto comma = rest.find(',');
       if (comma == std::string::npos) throw UsageError("--click takes F:X,Y, not '" + rest + "'");
       int x = static_cast<int>(ParseInteger(rest.substr(0, comma), option, -100000, 100000));
       int y = static_cast<int>(ParseInteger(rest.substr(comma + 1), option, -100000, 100000));
       o.clicks.push_back({flip, x, y});
     }},
    {"--screenshot", "", "F:FILE", "headless: write the picture of flip F as PNG (repeatable)", true,
     [](Options& o, const std::string& option, const std::string& value) {
       // Flips are counted from 1: a picture of flip 0 would never be written.
       auto [flip, path] = ParseFlipPrefixed(value, option, "F:FILE", 1);
       o.screenshots.push_back({flip, NonEmpty(path, "--screenshot needs a file name after F:")});
     }},
    {"--record", "", "FROM-TO:FILE",
     "headless: write the pictures of flips FROM to TO as an\nanimated WebP (once a run)", true,
     [](Options& o, const std::string& option, const std::string& value) {
       // The animation's frames are held until its last flip: one recording a run.
       if (o.recording) throw UsageError(option + " is given once: one recording a run");
       auto colon = value.find(':');
       std::string range = value.substr(0, colon);
       auto dash = range.find('-');
       if (colon == std::string::npos || dash == std::string::npos) {
         throw UsageError(option + " takes FROM-TO:FILE, not '" + value + "'");
       }
       const int most = std::numeric_limits<int>::max();
       ScheduledRecording recording;
       recording.from = static_cast<int>(ParseInteger(range.substr(0, dash), option, 1, most));
       recording.to = static_cast<int>(ParseInteger(range.substr(dash + 1), option, 1, most));
       if (recording.to < recording.from) {
         throw UsageError(option + " takes FROM-TO with FROM <= TO, not '" + range + "'");
       }
       recording.path = NonEmpty(value.substr(colon + 1), "--record needs a file name after FROM-TO:");
       o.recording = recording;
     }},
    {"--capture", "", "F:DIR",
     "headless: write the frame of flip F call by call into DIR:\nthe picture after each call, "
     "calls.json\nand state.json (the scene's state at the flip)",
     true,
     [](Options& o, const std::string& option, const std::string& value) {
       auto [flip, dir] = ParseFlipPrefixed(value, option, "F:DIR", 1);
       if (o.capture) throw UsageError("--capture is given once");
       o.capture = ScheduledCapture{flip, NonEmpty(dir, "--capture needs a folder name after F:")};
     }},
    {"--edit", "", "F:EDIT",
     "headless: with --capture of flip F, draw its frame edited:\noff:K leaves call K out, nokey:K draws it "
     "without its\ncolour key, move:K:J draws it as the J-th (repeatable,\nin order; K as calls.json numbers "
     "it); also DIR/edited.png",
     true,
     [](Options& o, const std::string& option, const std::string& value) {
       auto [flip, rest] = ParseFlipPrefixed(value, option, "F:EDIT");
       o.edits.push_back({flip, ParseEdit(rest, option)});
     }},
    {"--pixel", "", "F:X,Y",
     "headless: with --capture of flip F, write the history of\npixel (X, Y) through its calls to "
     "DIR/pixel-X-Y.json\n(repeatable)",
     true,
     [](Options& o, const std::string& option, const std::string& value) {
       auto [flip, rest] = ParseFlipPrefixed(value, option, "F:X,Y");
       auto comma = rest.find(',');
       if (comma == std::string::npos) throw UsageError("--pixel takes F:X,Y, not '" + value + "'");
       const int x = static_cast<int>(ParseInteger(rest.substr(0, comma), option, 0, kScreenWidth - 1));
       const int y = static_cast<int>(ParseInteger(rest.substr(comma + 1), option, 0, kScreenHeight - 1));
       o.pixels.push_back({flip, x, y});
     }},
    {"--audio-out", "", "FILE", "headless: write the mixed sound as a 16-bit stereo WAV", true,
     [](Options& o, const std::string&, const std::string& value) {
       o.audioOut = NonEmpty(value, "--audio-out needs a file name");
     }},
    {"--assets", "", "DIR",
     "read the pictures and sounds from DIR (default: beside\nthe program, else PREFIX/share/stackel for "
     "PREFIX/bin)",
     false,
     [](Options& o, const std::string&, const std::string& value) {
       o.assetDir = NonEmpty(value, "--assets needs a directory name");
     }},
    {"--view", "", "NAME", "start with a learner's view on: xray or exploded\n(the views' keys below)", false,
     [](Options& o, const std::string&, const std::string& value) {
       if (value != "xray" && value != "exploded")
         throw UsageError("--view takes xray or exploded, not '" + value + "'");
       o.view = value;
     }},
    {"--help", "-h", "", "", false,
     [](Options& o, const std::string&, const std::string&) { o.help = true; }},
    {"--version", "", "", "", false,
     [](Options& o, const std::string&, const std::string&) { o.version = true; }},
};

// A path as the outputs compare it: without its "." folders and repeated slashes, so x,
// ./x and .//x are one name. ".." stays, as the folder before it may be a symbolic link.
std::string LexicalName(const std::string& path) {
  // A leading slash is kept, so /x and x stay different names. The work is on the text alone: the
  // disk isn't consulted and a relative path isn't resolved.
  std::string name = path.starts_with('/') ? "/" : "";
  std::size_t start = 0;
  // The loop also runs with start at the very end, where the part is empty and dropped. So "a//b/"
  // yields "a", "", "b" and "", and becomes "a/b"; an empty path is handled too.
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") {
      // The test of the last character keeps the root from doubling: "/" and "tmp" join as "/tmp",
      // not "//tmp".
      if (!name.empty() && name.back() != '/') name += '/';
      name += part;
    }
    start = end + 1;
  }
  // Nothing is left of a path such as "./", which names the current folder.
  return name.empty() ? "." : name;
}

// The folder of a name as LexicalName gives it: "." for a name without one.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Two outputs on one file would end with one replacing the other: each output needs a file
// of its own. The files written beside their name until they are whole (screenshots, the
// sound, the recording) hold FILE.partial as well, and the capture holds every name it may
// write in its folder (CaptureMayWrite).
void RefuseSharedOutputFiles(const Options& o) {
  struct Output {
    std::string option, path;
    bool partial;
  };
  std::vector<Output> outputs;
  // The trace a replay reads is no output, but an output written over it would lose it.
  if (!o.replayPath.empty()) outputs.push_back({"--replay", o.replayPath, false});
  if (!o.tracePath.empty()) outputs.push_back({"--trace", o.tracePath, false});
  if (!o.audioOut.empty()) outputs.push_back({"--audio-out", o.audioOut, true});
  for (const ScheduledScreenshot& shot : o.screenshots) outputs.push_back({"--screenshot", shot.path, true});
  if (o.recording) outputs.push_back({"--record", o.recording->path, true});
  const std::size_t captureFirst = outputs.size();  // the capture's own outputs from here on
  if (o.capture) {
    outputs.push_back({"--capture", o.capture->dir, false});
    // The files of the capture that other outputs may name too.
    if (!o.edits.empty()) outputs.push_back({"--edit", o.capture->dir + "/edited.png", true});
    for (const ScheduledPixel& pixel : o.pixels) {
      outputs.push_back({"--pixel", o.capture->dir + "/" + PixelFileName(pixel.x, pixel.y), false});
    }
  }
  std::vector<std::pair<std::string, std::size_t>> names;  // a name and the output holding it
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::string name = LexicalName(outputs[i].path);
    for (const std::string& held : {name, name + ".partial"}) {
      for (const auto& [other, owner] : names) {
        if (other != held) continue;
        throw UsageError(outputs[owner].option + " " + outputs[owner].path + " and " + outputs[i].option +
                         " " + outputs[i].path + " name the same file (" + held +
                         "); each output needs its own");
      }
      if (!outputs[i].partial) break;
    }
    names.emplace_back(name, i);
    if (outputs[i].partial) names.emplace_back(name + ".partial", i);
  }
  if (!o.capture) return;
  const std::string captureDir = LexicalName(o.capture->dir);
  for (const auto& [held, owner] : names) {
    if (owner >= captureFirst) continue;
    if (FolderOf(held) != captureDir || !CaptureMayWrite(held.substr(held.rfind('/') + 1))) continue;
    throw UsageError(outputs[owner].option + " " + outputs[owner].path + " and --capture " + o.capture->dir +
                     " name the same file (" + held + "); each output needs its own");
  }
}

// The options whose value names a file or folder of the host's: what the run writes, and the
// trace --replay reads.
constexpr std::string_view kHostFileOptions[] = {"--trace",      "--replay", "--audio-out",
                                                 "--screenshot", "--record", "--capture"};

// Returns the entry in the table itself, so ParseOptions can compare options by address. Names
// must match whole: "--seed=5" is unknown.
const CommandLineOption* FindOption(const std::string& arg) {
  for (const CommandLineOption& option : kOptions) {
    // Without the test for an empty alias, an empty argument would match the first option that has
    // none.
    if (arg == option.name || (!option.alias.empty() && arg == option.alias)) return &option;
  }
  return nullptr;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  std::vector<const CommandLineOption*> used;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const CommandLineOption* option = FindOption(arg);
    if (option == nullptr) throw UsageError("unknown option '" + arg + "' (see --help)");
    std::string value;
    if (!option->argument.empty()) {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      value = args[++i];
    }
    option->read(o, arg, value);
    used.push_back(option);
  }
  for (const ScheduledScreenshot& shot : o.screenshots) {
    if (o.frames && shot.flip > *o.frames) {
      throw UsageError("--screenshot of flip " + std::to_string(shot.flip) + " comes after the last flip, " +
                       std::to_string(*o.frames) + " (--frames)");
    }
  }
  if (o.frames && o.recording && o.recording->to > *o.frames) {
    throw UsageError("--record up to flip " + std::to_string(o.recording->to) + " goes past the last flip, " +
                     std::to_string(*o.frames) + " (--frames)");
  }
  if (o.capture && o.frames && o.capture->flip > *o.frames) {
    throw UsageError("--capture of flip " + std::to_string(o.capture->flip) + " comes after the last flip, " +
                     std::to_string(*o.frames) + " (--frames)");
  }
  // An edit or a pixel is of the captured frame.
  for (const ScheduledEdit& edit : o.edits) {
    if (!o.capture || o.capture->flip != edit.flip) {
      throw UsageError("--edit " + std::to_string(edit.flip) + ":" + EditText(edit.edit) +
                       " needs a --capture of flip " + std::to_string(edit.flip));
    }
  }
  for (const ScheduledPixel& pixel : o.pixels) {
    if (!o.capture || o.capture->flip != pixel.flip) {
      throw UsageError("--pixel " + std::to_string(pixel.flip) + ":" + std::to_string(pixel.x) + "," +
                       std::to_string(pixel.y) + " needs a --capture of flip " + std::to_string(pixel.flip));
    }
  }
  RefuseSharedOutputFiles(o);
  if (!o.replayPath.empty()) {
    // The replayed run's own: they come from its trace.
    for (const char* own : {"--seed", "--refresh", "--tick-start", "--frames", "--click"}) {
      if (std::find_if(used.begin(), used.end(), [own](const CommandLineOption* option) {
            return option->name == own;
          }) != used.end()) {
        throw UsageError(std::string(own) + " cannot be given with --replay: the trace says it");
      }
    }
  }
  if (!o.headless) {
    // In the table's order, so the same command line always names the same option.
    for (const CommandLineOption& option : kOptions) {
      if (option.headlessOnly && std::find(used.begin(), used.end(), &option) != used.end()) {
        throw UsageError(std::string(option.name) + " works only with --headless");
      }
    }
  }
  return o;
}

std::string UsageText() {
  constexpr std::size_t kHelpColumn = 24;
  std::string text =
      "usage: stackel [options]\n"
      "A beach scene of layered sprites with a spinning ball; 'Stackel' picks its depth.\n"
      "Click the babe's blue bikini bottoms to lower the ball's layer; the space bar exits.\n"
      "\n";
  for (const CommandLineOption& option : kOptions) {
    if (option.help.empty()) continue;
    std::string head(2, ' ');
    head += option.name;
    if (!option.argument.empty()) {
      head += ' ';
      head += option.argument;
    }
    head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
    std::string help(option.help);
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, kHelpColumn, ' ');
    }
    text += head + help + "\n";
  }
  text += "  --help, --version     print and exit\n";
  // The keys, from their table: those that do the same are named on one line.
  text += "\nkeys in a window (each key that types a character reaches the program too):\n";
  const auto keys = views::Keys();
  for (auto row = keys.begin(); row != keys.end(); ++row) {
    auto same = [&](const views::KeyRow& other) { return other.does == row->does; };
    if (row->does.empty() || std::any_of(keys.begin(), row, same)) continue;
    std::string head = "  ";
    for (auto other = row; other != keys.end(); ++other) {
      if (!same(*other)) continue;
      if (other != row) head += " or ";
      head += other->name;
    }
    head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
    text += head + std::string(row->does.substr(0, row->does.find('\n'))) + "\n";
  }
  return text;
}

std::vector<OptionForm> OptionForms() {
  std::vector<OptionForm> forms;
  for (const CommandLineOption& option : kOptions) {
    const bool hostFile = std::find(std::begin(kHostFileOptions), std::end(kHostFileOptions), option.name) !=
                          std::end(kHostFileOptions);
    forms.push_back({option.name, option.alias, option.argument, hostFile});
  }
  return forms;
}

}  // namespace stackel
