# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, whose std::thread and std::mutex the sound thread uses).
# scripts/build-windows.sh passes it as CMAKE_TOOLCHAIN_FILE.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(STACKEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STACKEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STACKEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${STACKEL_MINGW}-windres)
# Libraries and headers come from the mingw tree only (its zlib); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${STACKEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
