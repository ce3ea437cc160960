// The text of the program's files that make drawing calls, so that a capture of a frame can
// quote the line behind each call wherever the program runs: every file of src/core,
// src/scene and src/render that calls Blt, BltColorFill or DrawText. The native build builds
// them in (src/platform/engine/embed_sources.cmake); the web build, whose every byte the page
// transfers, reads them from /sources/PATH in its file system, where the page and the node
// runner put the site's sources.gz for a run that captures (program_sources_files.cpp).
#pragma once

#include <span>
#include <string_view>

namespace stackel {

struct ProgramSource {
  std::string_view path;  // relative to the repository, as call sites name it
  std::string_view text;
};

// The files built in (the native build only).
std::span<const ProgramSource> ProgramSources();

// Line `line` (from 1) of the file at path, without its line break; empty when the file is
// not among them or has no such line.
std::string_view ProgramSourceLine(std::string_view path, unsigned line);

}  // namespace stackel
