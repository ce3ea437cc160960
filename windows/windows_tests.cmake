# The Windows build's tests. The unit tests that start no child process, built for mingw with
# GoogleTest from Debian's source package (/usr/src/googletest) and run under Wine, one Wine
# start a test program; text_test is left out (it checks the fontconfig faces of Linux), and so
# is surface_test (its texts are in a regular face, which the program never draws, so fonts/
# has none). And the whole-program tests under Wine (the trace beside the native one, bad
# input, the window under a virtual X server), a native program of the native build
# (tests/windows/wine_test.cpp) given this build's stackel.exe.
set(STACKEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# GoogleTest's own code is built with its own warnings, not the project's.
get_directory_property(stackel_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${STACKEL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${stackel_options}")

# The tests' shared helpers (tests/support/), without the PNG reader's libpng, which mingw
# lacks: none of the tests below reads a PNG.
add_library(stackel_test_support INTERFACE)
target_include_directories(stackel_test_support INTERFACE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(stackel_test_support INTERFACE stackel_wiring)

set(STACKEL_WINDOWS_UNIT_TESTS
  assets_test babe_routines_test ball_flight_test bmp_test compositor_test desktop_letterbox_test
  mixer_test title_screens_test wav_test)
# The generator's own test runs the native generator, a child process.
set(assets_test_FILTER --gtest_filter=-AssetGenerator.*)
foreach(name ${STACKEL_WINDOWS_UNIT_TESTS})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/${name}.cpp)
  target_link_libraries(${name} PRIVATE stackel_test_support stackel_command_line gtest gtest_main)
  # The pictures and sounds (and the fonts) stand beside stackel.exe in the build folder.
  target_compile_definitions(${name} PRIVATE
    STACKEL_BINARY_DIR="${PROJECT_BINARY_DIR}"
    STACKEL_EXECUTABLE="$<TARGET_FILE:stackel>")
  add_test(NAME windows.${name} COMMAND ${name} ${${name}_FILTER} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(windows.${name} PROPERTIES TIMEOUT 300)
endforeach()

if(STACKEL_NATIVE_BUILD)
  foreach(suite WineHeadless WineBadInput WineWindow WineScaledWindow)
    add_test(NAME windows.${suite} COMMAND ${STACKEL_NATIVE_BUILD}/tests/windows_wine_test --gtest_filter=${suite}.*)
    set_tests_properties(windows.${suite} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "STACKEL_WINDOWS_EXE=$<TARGET_FILE:stackel>;STACKEL_WINE_RUN=${PROJECT_SOURCE_DIR}/windows/wine-run.sh;STACKEL_WINEPREFIX=${STACKEL_WINEPREFIX}")
  endforeach()
endif()
