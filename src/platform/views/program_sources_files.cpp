// The program's files read from /sources/ in the web build's file system, each once.
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "platform/views/program_sources.h"

namespace stackel {

std::string_view ProgramSourceText(std::string_view path) {
  // A few files at most: a list searched in turn, whose texts stay where they are as it grows.
  static std::deque<std::pair<std::string, std::string>> read;
  auto found = read.begin();
  while (found != read.end() && found->first != path) ++found;
  if (found != read.end()) return found->second;
  std::string text;
  if (std::FILE* file = std::fopen(("/sources/" + std::string(path)).c_str(), "rb")) {
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
    std::fclose(file);
  }
  read.emplace_back(std::string(path), std::move(text));
  return read.back().second;
}

}  // namespace stackel
