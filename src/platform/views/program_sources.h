// The text of the program's files that make drawing calls, so that the step view, a capture
// and the page can quote the line behind each call wherever the program runs: every file of
// src/core, src/scene and src/render that calls Blt, BltColorFill or DrawText (the build
// lists them, program_sources.cmake). The native build builds them in; the web build, whose
// every byte the page transfers, reads them from /sources/PATH in its file system, where the
// page and the node runner put the site's sources.gz for a run that captures
// (program_sources_files.cpp).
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

// The whole text of the file at path; empty when it is not among them. Given by the build's
// own source of the files (built in, or read from the file system).
std::string_view ProgramSourceText(std::string_view path);

// Line `line` (from 1) of the file at path, without its line break; empty when the file is
// not among them or has no such line.
std::string_view ProgramSourceLine(std::string_view path, unsigned line);

}  // namespace stackel
