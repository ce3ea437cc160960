// In the web build the host (the page, or the node runner) may write some files into the
// module's file system after main has started; Module.fileArrival(path), when it has one,
// resolves once the file is written or will not come. The program waits inside the call
// (ASYNCIFY), as it does for a refresh.
#include "platform/engine/file_arrival.h"

#include <emscripten.h>

namespace stackel {
namespace {

// clang-format off
EM_ASYNC_JS(void, HostFileArrival, (const char* path), {
  if (Module.fileArrival) await Module.fileArrival(UTF8ToString(path));
});
// clang-format on

}  // namespace

void AwaitFile(const std::string& path) { HostFileArrival(path.c_str()); }

}  // namespace stackel
