// Parsing the command line. Every number is checked whole and in range, so a typo ends the
// program before anything is set up instead of running a different demo.
#include "command_line.h"

#include <charconv>
#include <limits>

namespace stackel {
namespace {

long long ParseInteger(const std::string& text, const std::string& option, long long lo, long long hi) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi) {
    throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + text + "'");
  }
  return value;
}

// Splits "F:REST" at its first colon.
std::pair<int, std::string> ParseFlipPrefixed(const std::string& text, const std::string& option,
                                              const std::string& form) {
  auto colon = text.find(':');
  if (colon == std::string::npos) throw UsageError(option + " takes " + form + ", not '" + text + "'");
  int flip =
      static_cast<int>(ParseInteger(text.substr(0, colon), option, 0, std::numeric_limits<int>::max()));
  return {flip, text.substr(colon + 1)};
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--window") {
      o.window = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--frames") {
      o.frames = ParseInteger(value(), arg, 1, std::numeric_limits<int>::max());
    } else if (arg == "--trace") {
      o.tracePath = value();
      if (o.tracePath.empty()) throw UsageError("--trace needs a file name");
    } else if (arg == "--seed") {
      o.seed = static_cast<std::uint32_t>(ParseInteger(value(), arg, 0, 4294967295LL));
    } else if (arg == "--refresh") {
      o.refresh = static_cast<int>(ParseInteger(value(), arg, 1, 1000));
    } else if (arg == "--tick-start") {
      o.tickStart = static_cast<std::int32_t>(ParseInteger(
          value(), arg, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    } else if (arg == "--key") {
      auto [flip, rest] = ParseFlipPrefixed(value(), arg, "F:CODE");
      o.keys.push_back({flip, static_cast<int>(ParseInteger(rest, arg, 0, 32767))});
    } else if (arg == "--click") {
      auto [flip, rest] = ParseFlipPrefixed(value(), arg, "F:X,Y");
      auto comma = rest.find(',');
      if (comma == std::string::npos) throw UsageError("--click takes F:X,Y, not '" + rest + "'");
      int x = static_cast<int>(ParseInteger(rest.substr(0, comma), arg, -100000, 100000));
      int y = static_cast<int>(ParseInteger(rest.substr(comma + 1), arg, -100000, 100000));
      o.clicks.push_back({flip, x, y});
    } else if (arg == "--screenshot") {
      auto [flip, path] = ParseFlipPrefixed(value(), arg, "F:FILE");
      if (path.empty()) throw UsageError("--screenshot needs a file name after F:");
      o.screenshots.push_back({flip, path});
    } else if (arg == "--audio-out") {
      o.audioOut = value();
      if (o.audioOut.empty()) throw UsageError("--audio-out needs a file name");
    } else if (arg == "--assets") {
      o.assetDir = value();
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      throw UsageError("unknown option '" + arg + "' (see --help)");
    }
  }
  if (!o.headless) {
    auto headlessOnly = [](bool used, const char* name) {
      if (used) throw UsageError(std::string(name) + " works only with --headless");
    };
    headlessOnly(o.frames.has_value(), "--frames");
    headlessOnly(!o.keys.empty(), "--key");
    headlessOnly(!o.clicks.empty(), "--click");
    headlessOnly(!o.screenshots.empty(), "--screenshot");
    headlessOnly(!o.audioOut.empty(), "--audio-out");
  }
  return o;
}

std::string UsageText() {
  return "usage: stackel [options]\n"
         "A beach scene of layered sprites with a spinning ball; 'Stackel' picks its depth.\n"
         "Click the babe's blue bikini bottoms to lower the ball's layer; the space bar exits.\n"
         "\n"
         "  --window              run in a window instead of full screen\n"
         "  --headless            no window and no sound device: virtual display and clock\n"
         "  --frames N            headless: shut down right after flip N (status 0)\n"
         "  --trace FILE          write every platform call as JSON lines to FILE\n"
         "  --seed N              seed of the random generator (default: from the clock)\n"
         "  --refresh HZ          refresh rate of the 640x480 display (default 60)\n"
         "  --tick-start MS       headless: first reading of the tick counter (default 1000)\n"
         "  --key F:CODE          headless: a key press after flip F (repeatable)\n"
         "  --click F:X,Y         headless: a left click at (X, Y) after flip F (repeatable)\n"
         "  --screenshot F:FILE   headless: write the picture of flip F as PNG (repeatable)\n"
         "  --audio-out FILE      headless: write the mixed sound as a 16-bit stereo WAV\n"
         "  --assets DIR          read the pictures and sounds from DIR instead of the\n"
         "                        program's own directory\n"
         "  --help, --version     print and exit\n";
}

}  // namespace stackel
