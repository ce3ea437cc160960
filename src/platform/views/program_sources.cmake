# The one list of the program's files that make drawing calls: of FILES (paths relative to
# ROOT, separated by '|'), those that call Blt, BltColorFill or DrawText. Writes LIST, one
# path a line, which the web build's site reads for its sources.gz (scripts/build-web.sh);
# and, when OUTPUT is given, OUTPUT, a C++ file that defines stackel::ProgramSources()
# with the text of each. Each text is a list of characters rather than a string literal,
# which may not be this long.
string(REPLACE "|" ";" files "${FILES}")
set(listed "")
set(body "")
set(table "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" text)
  if(NOT text MATCHES "(Blt|BltColorFill|DrawText)\\(")
    continue()
  endif()
  string(APPEND listed "${file}\n")
  if(NOT OUTPUT)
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

# Each file is replaced only when it changes, so what reads it is not built again for nothing.
function(write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

write_if_changed("${LIST}" "${listed}")
if(OUTPUT)
  string(CONCAT cpp
    "// Made by src/platform/views/program_sources.cmake at build time.\n"
    "#include \"platform/views/program_sources.h\"\n\n"
    "namespace stackel {\nnamespace {\n${body}const ProgramSource kSources[] = {\n${table}};\n}  // namespace\n\n"
    "std::span<const ProgramSource> ProgramSources() { return kSources; }\n\n}  // namespace stackel\n")
  write_if_changed("${OUTPUT}" "${cpp}")
endif()
