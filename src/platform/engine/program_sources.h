// The text of the program's files that make drawing calls, built into the program, so that a
// capture of a frame can quote the line behind each call wherever the program runs. The
// build gathers them (src/platform/engine/embed_sources.cmake): every file of src/core, src/scene
// and src/render that calls Blt, BltColorFill or DrawText.
#pragma once

#include <span>
#include <string_view>

namespace stackel {

struct ProgramSource {
  std::string_view path;  // relative to the repository, as call sites name it
  std::string_view text;
};

std::span<const ProgramSource> ProgramSources();

// Line `line` (from 1) of the file at path, without its line break; empty when the file is
// not among them or has no such line.
std::string_view ProgramSourceLine(std::string_view path, unsigned line);

}  // namespace stackel
