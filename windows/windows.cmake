# The Windows build, included by the top CMakeLists.txt when cross-compiling with
# windows/toolchain.cmake (scripts/build-windows.sh). The engine, the program, the headless
# backend and the Windows backend, linked statically into one stackel.exe that needs only the
# DLLs every Windows has. Debian builds no libpng, pixman, libwebp, SDL2 or fontconfig for
# mingw, so the build takes the web build's stand-ins: zlib-compressed PNGs, stb_truetype over
# the font files shipped beside the program, the views' own plane sampler, --record refused.
find_path(STACKEL_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# zlib linked in: the static library, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# Wide (UTF-16) Windows calls throughout; Windows 10's declarations.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# One file without DLLs beside it: the C++ runtime, winpthreads and zlib linked in. No link
# time in its header (the linker's default), so that two builds give the same file.
add_link_options(-static -Wl,--no-insert-timestamp)

# STACKEL_NATIVE_BUILD: a native build folder; its tools/ made the pictures and sounds that the
# tests and the release zip take, and its tests/ hold the Wine tests' native program.
set(STACKEL_NATIVE_BUILD "" CACHE PATH "A native build folder with the generated pictures and sounds")

# Test programs run under Wine, in a prefix of the build folder's own (windows/wine-run.sh).
set(STACKEL_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/windows/wine-run.sh ${STACKEL_WINEPREFIX})

# The resources: the manifest, and the icon made of the native build's pictures of it.
set(STACKEL_MANIFEST ${PROJECT_SOURCE_DIR}/windows/stackel.manifest)
set(STACKEL_ICON_RESOURCE "")
if(STACKEL_NATIVE_BUILD)
  set(icon ${PROJECT_BINARY_DIR}/stackel.ico)
  set(icon_pictures)
  set(icon_files)
  foreach(size 16 24 32 48 64 256)
    set(picture ${STACKEL_NATIVE_BUILD}/icons/hicolor/${size}x${size}/apps/stackel.png)
    list(APPEND icon_pictures ${size}:${picture})
    list(APPEND icon_files ${picture})
  endforeach()
  add_custom_command(OUTPUT ${icon}
    COMMAND bash ${PROJECT_SOURCE_DIR}/windows/make-icon.sh ${icon} ${icon_pictures}
    DEPENDS ${icon_files} ${PROJECT_SOURCE_DIR}/windows/make-icon.sh
    COMMENT "Making stackel.ico"
    VERBATIM)
  add_custom_target(stackel_icon DEPENDS ${icon})
  set(STACKEL_ICON_RESOURCE "stackel ICON \"${icon}\"")
endif()
configure_file(windows/stackel.rc.in ${PROJECT_BINARY_DIR}/stackel.rc @ONLY)

# The window backend is the Windows one; the PNG writer compresses with the zlib built for
# mingw (linked in, as everything).
set(STACKEL_WINDOW_BACKEND windows CACHE STRING "The backend with a window: windows")
set(STACKEL_PNG_COMPRESSION zlib CACHE STRING "How the PNG writer compresses: zlib or stored")
add_subdirectory(src/platform)
add_subdirectory(src/platform/backends/headless)
add_subdirectory(src/platform/backends/windows)
add_subdirectory(src)

# The fonts beside stackel.exe, in its folder fonts/: the web build's subsets of the faces the
# desktop finds (web/build/make-fonts.sh), which FontFolder() names.
set(STACKEL_FONT_FILES)
foreach(face StackelSansNarrow-Bold StackelSans-Bold DejaVuSans-Bold)
  list(APPEND STACKEL_FONT_FILES ${PROJECT_BINARY_DIR}/fonts/${face}.ttf)
endforeach()
add_custom_command(OUTPUT ${STACKEL_FONT_FILES}
  COMMAND bash ${PROJECT_SOURCE_DIR}/web/build/make-fonts.sh ${PROJECT_BINARY_DIR}/fonts
  DEPENDS ${PROJECT_SOURCE_DIR}/web/build/make-fonts.sh ${PROJECT_SOURCE_DIR}/web/build/subset-fonts.py
          ${PROJECT_SOURCE_DIR}/web/build/font-subset-check.cpp
  COMMENT "Making the font files"
  VERBATIM)
add_custom_target(stackel_windows_fonts ALL DEPENDS ${STACKEL_FONT_FILES})

# The pictures and sounds beside stackel.exe, as in the release zip.
if(STACKEL_NATIVE_BUILD)
  add_custom_target(stackel_windows_files ALL
    COMMAND ${CMAKE_COMMAND} -DNATIVE=${STACKEL_NATIVE_BUILD} -DTO=${PROJECT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/windows/copy_beside.cmake
    COMMENT "Putting the pictures and sounds beside stackel.exe"
    VERBATIM)
endif()

if(STACKEL_TESTS)
  enable_testing()
  include(windows/windows_tests.cmake)
endif()
