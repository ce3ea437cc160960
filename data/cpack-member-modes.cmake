# Run by cpack once it has made the package (CPACK_POST_BUILD_SCRIPTS). CPack writes the .deb's
# three members (debian-binary, control.tar.gz, data.tar.gz) as files first and gives each the
# mode of its file, which the umask decides (rw-rw-r-- under 002); here each member's mode is
# set to rw-r--r--, as dpkg-deb writes them, so that any umask gives the same package.
set(member_mode "100644  ")  # the header's mode field: octal, padded to its eight bytes
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" size)
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package}: not an ar archive")
  endif()
  set(mode_file "${package}.member-mode")
  file(WRITE "${mode_file}" "${member_mode}")
  # Each member: a 60-byte header (name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n"),
  # then its bytes, padded to an even length.
  set(at 8)
  while(at LESS size)
    file(READ "${package}" header OFFSET ${at} LIMIT 60)
    string(LENGTH "${header}" length)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT length EQUAL 60 OR NOT header MATCHES "`\n$" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: a damaged member header at byte ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(
      COMMAND dd "of=${package}" bs=1 seek=${mode_at} count=8 conv=notrunc status=none
      INPUT_FILE "${mode_file}" COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${mode_file}")
endforeach()
