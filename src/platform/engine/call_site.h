// Where in the program's code a call was made: the file (relative to the repository, as the
// build strips its own folder from every name with -fmacro-prefix-map) and the line. The
// engine's drawing entry points take one as a defaulted argument, so the program's calls
// name their own line without the program saying so. A helper of the program that makes a
// call for its callers (the compositor's blit of the ball, the screen texts) takes its
// caller's site the same way and hands it on with the call (`Via`), so the record keeps both
// lines: the helper's call of the engine and the program's line that called the helper.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace stackel {

struct CallSite {
  const char* file = "";
  unsigned line = 0;
  // The program's line that called the helper making this call; an empty file when the
  // program made the call itself.
  const char* fromFile = "";
  unsigned fromLine = 0;

  constexpr bool HasFrom() const { return fromFile[0] != '\0'; }
  // This site, called from the program's line `caller` (which keeps its own caller, if any).
  constexpr CallSite From(const CallSite& caller) const {
    CallSite site = *this;
    site.fromFile = caller.HasFrom() ? caller.fromFile : caller.file;
    site.fromLine = caller.HasFrom() ? caller.fromLine : caller.line;
    return site;
  }

  // The site of the call whose defaulted argument this is. The web build's library has no
  // std::source_location; the compiler's built-ins it stands on give the same file and line.
#if defined(__cpp_lib_source_location)
  static constexpr CallSite Here(std::source_location site = std::source_location::current()) {
    return {site.file_name(), static_cast<unsigned>(site.line()), "", 0};
  }
#else
  static constexpr CallSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line, "", 0};
  }
#endif
};

// The site of the call whose argument this is, called from the program's line `from`: what a
// helper hands the engine with its call.
#if defined(__cpp_lib_source_location)
constexpr CallSite Via(const CallSite& from, std::source_location site = std::source_location::current()) {
  return CallSite::Here(site).From(from);
}
#else
constexpr CallSite Via(const CallSite& from, const char* file = __builtin_FILE(),
                       unsigned line = __builtin_LINE()) {
  return CallSite::Here(file, line).From(from);
}
#endif

}  // namespace stackel
