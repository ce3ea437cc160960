// Where in the program's code a call was made: the file (relative to the repository, as the
// build strips its own folder from every name with -fmacro-prefix-map) and the line. The
// engine's drawing entry points take one as a defaulted argument, so the program's calls
// name their own line without the program saying so.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace stackel {

struct CallSite {
  const char* file = "";
  unsigned line = 0;

  // The site of the call whose defaulted argument this is. The web build's library has no
  // std::source_location; the compiler's built-ins it stands on give the same file and line.
#if defined(__cpp_lib_source_location)
  static constexpr CallSite Here(std::source_location site = std::source_location::current()) {
    return {site.file_name(), static_cast<unsigned>(site.line())};
  }
#else
  static constexpr CallSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return {file, line};
  }
#endif
};

}  // namespace stackel
