// Finding a line in one of the program's files, however the build holds them.
#include "platform/views/program_sources.h"

namespace stackel {

std::string_view ProgramSourceLine(std::string_view path, unsigned line) {
  if (line == 0) return {};
  std::string_view rest = ProgramSourceText(path);
  for (unsigned at = 1; at < line; ++at) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 1);
  }
  return rest.substr(0, rest.find('\n'));
}

}  // namespace stackel
