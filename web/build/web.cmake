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
    # The views' drawing never waits for the browser, and left out of ASYNCIFY's rewriting it is
    # a third smaller: one large function less for the engine to compile (the node runner's
    # peak memory comes from compiling the module). Nor do the replay of a frame's calls, their
    # words and their listing, the text renderer, the blitter, the scaling of a picture and the
    # PNG writer.
    "-sASYNCIFY_REMOVE=['stackel::views::FrameViews::Compose*','stackel::views::StepView::*','stackel::FrameReplay::*','stackel::CallsJson*','stackel::CallWritten*','stackel::TextRenderer::*','stackel::Blit*','stackel::ScaleNearest*','stackel::WritePng*']"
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
