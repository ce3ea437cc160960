// The program's files read from /sources/ in the web build's file system, each once.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/program_sources.h"

namespace stackel {

std::string_view ProgramSourceLine(std::string_view path, unsigned line) {
  // A few files at most: a list searched in turn.
  static std::vector<std::pair<std::string, std::string>> read;
  auto found = read.begin();
  while (found != read.end() && found->first != path) ++found;
  if (found == read.end()) {
    std::string text;
    if (std::FILE* file = std::fopen(("/sources/" + std::string(path)).c_str(), "rb")) {
      char block[4096];
      for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
      std::fclose(file);
    }
    read.emplace_back(std::string(path), std::move(text));
    found = read.end() - 1;
  }
  std::string_view rest = found->second;
  for (unsigned at = 1; at < line; ++at) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) return {};
    rest.remove_prefix(end + 1);
  }
  if (line == 0 || rest.empty()) return {};
  return rest.substr(0, rest.find('\n'));
}

}  // namespace stackel
