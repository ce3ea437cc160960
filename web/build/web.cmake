# The web build, included by the top CMakeLists.txt under emcmake (scripts/build-web.sh).
# C++ exceptions are emscripten's JavaScript-based ones: WebAssembly exceptions do not go
# together with ASYNCIFY in this toolchain. SSE2 intrinsics map onto WebAssembly SIMD. Bulk
# memory makes the program's long copies and fills memory.copy and memory.fill inside the
# WebAssembly instead of calls out to JavaScript.
# stb_truetype (Debian's libstb-dev) is a header of its own folder; the rest of /usr/include
# is the host's, not WebAssembly's.
find_path(STACKEL_STB_DIR stb_truetype.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_compile_options(-fexceptions -msimd128 -msse2 -mbulk-memory)
add_link_options(-fexceptions)
set(STACKEL_WEB_LINK_OPTIONS
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=65536
    # ASYNCIFY rewrites only the functions that may be on the stack while the page or the node
    # runner is awaited: main, the program (Form1's loops flip), the runtime's flip and events,
    # the presentation, the two backends, the host's close request, the loading of a picture
    # that may wait for its file (AwaitFile), and the module's dynCall_ trampolines through
    # which the exceptions' invoke_ calls come back in (with their wrappers for 64-bit
    # arguments). Left to itself it rewrites every function that makes an indirect call or one
    # that may throw (a fifth of the module, 45 kB more with brotli), and each rewritten
    # function is slower. The views, the history, the timeline, the edits, the text, the
    # blitter, the mixer and the writers never wait. A function missing here that does wait
    # breaks the runs that pass through it: the run stops with "unreachable" (the web tests and
    # the node runner's compare with the native traces find it). Form1's pattern also takes the
    # templates that return a value (void stackel::Form1::Guarded<...>); the presentation and
    # the backends are taken whole (2 kB), so that a wait added to them is on the list. The
    # chain is found by linking with --profiling-funcs (names kept) and keeping
    # `new Error().stack` in the three EM_ASYNC_JS calls over the node runs and a live page, and
    # by the direct callers of those calls in the disassembled module (wasm-dis), the virtual
    # calls followed by hand.
    "-sASYNCIFY_ONLY=['main','dynCall_*','legalstub*dynCall_*','legalfunc*invoke_*','stackel::Program::Run*','*stackel::Form1::*','stackel::Runtime::Flip*','stackel::Runtime::DoEvents*','stackel::Runtime::HandOver*','stackel::views::Presentation::*','stackel::(anonymous namespace)::WebBackend::*','stackel::HeadlessBackend::*','stackel::HostAsksToClose*','stackel::AwaitFile*','stackel::DirectDrawSurface7::Flip*','stackel::LoadKeyedPicture*']"
    # An ES module whose default export makes an instance. Its runtime is the browser's: under
    # node the runner (web/node/) gives it what a page would (the WebAssembly's bytes, the
    # files, standard output and error).
    -sMODULARIZE=1
    -sEXPORT_ES6=1
    -sEXPORT_NAME=createStackel
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sINVOKE_RUN=0
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_stackel_web_mix','_stackel_web_facts']"
    "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','lengthBytesUTF8','stringToUTF8']")

# The page is the window; no zlib: the PNG writer stores the image data in uncompressed deflate blocks.
set(STACKEL_WINDOW_BACKEND web CACHE STRING "The backend with a window: web")
set(STACKEL_PNG_COMPRESSION stored CACHE STRING "How the PNG writer compresses: zlib or stored")
add_subdirectory(src/platform)
add_subdirectory(src/platform/backends/headless)
add_subdirectory(src/platform/backends/web)
add_subdirectory(src)

# What runs once or seldom is compiled for size, no frame waits on it: the command line, the
# set-up and the loading of the pictures and sounds, the state's description, the checks of
# the fonts, the asset, BMP and WAV readers, a trace's replay, a capture, the PNG writer, and
# the step view, its edits and the help, which are drawn only when asked for.
function(stackel_web_for_size directory)
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}/${directory}" PROPERTIES COMPILE_OPTIONS -Oz)
endfunction()
stackel_web_for_size(src src/command_line.cpp src/main.cpp src/core/setup.cpp src/core/state_description.cpp)
stackel_web_for_size(src/platform/raster src/platform/raster/font_check.cpp)
stackel_web_for_size(src/platform/formats src/platform/formats/asset_file.cpp src/platform/formats/bmp.cpp
                     src/platform/formats/wav.cpp src/platform/formats/png_writer.cpp)
stackel_web_for_size(src/platform/engine src/platform/engine/trace_replay.cpp)
stackel_web_for_size(src/platform/views src/platform/views/step_view.cpp src/platform/views/frame_edits.cpp
                     src/platform/views/help_panel.cpp)
stackel_web_for_size(src/platform/backends/headless src/platform/backends/headless/frame_capture.cpp)
