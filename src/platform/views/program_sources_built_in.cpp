// The program's files built into it (the native and Windows builds).
#include "platform/views/program_sources.h"

namespace stackel {

std::string_view ProgramSourceText(std::string_view path) {
  for (const ProgramSource& source : ProgramSources()) {
    if (source.path == path) return source.text;
  }
  return {};
}

}  // namespace stackel
