# Writes OUTPUT, a C++ file that defines stackel::ProgramSources() with the text of every file
# among FILES (paths relative to ROOT, separated by '|') that makes a drawing call. Each text
# is a list of characters rather than a string literal, which may not be this long.
string(REPLACE "|" ";" files "${FILES}")
set(body "")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" text)
  if(NOT text MATCHES "(Blt|BltColorFill|DrawText)\\(")
    continue()
  endif()
  file(READ "${ROOT}/${file}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," chars "${hex}")
  string(APPEND body "const char kText${index}[] = {${chars}};\n")
  string(APPEND table "    {\"${file}\", {kText${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
  "// Made by src/platform/engine/embed_sources.cmake at build time.\n"
  "#include \"platform/engine/program_sources.h\"\n\n"
  "namespace stackel {\nnamespace {\n${body}const ProgramSource kSources[] = {\n${table}};\n}  // namespace\n\n"
  "std::span<const ProgramSource> ProgramSources() { return kSources; }\n\n}  // namespace stackel\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
