// Finding a line in the program's files built into it.
#include "platform/engine/program_sources.h"

namespace stackel {

std::string_view ProgramSourceLine(std::string_view path, unsigned line) {
  for (const ProgramSource& source : ProgramSources()) {
    if (source.path != path) continue;
    std::string_view rest = source.text;
    for (unsigned at = 1; at < line; ++at) {
      const auto end = rest.find('\n');
      if (end == std::string_view::npos) return {};
      rest.remove_prefix(end + 1);
    }
    if (line == 0 || rest.empty()) return {};
    return rest.substr(0, rest.find('\n'));
  }
  return {};
}

}  // namespace stackel
