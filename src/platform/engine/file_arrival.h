// Files that may arrive while the program runs: the page unpacks the scene's pictures while
// the title screen shows, so a picture the program opens may not be there yet. One call,
// with a definition for each kind of build (file_arrival_system.cpp, file_arrival_web.cpp),
// chosen by the build.
#pragma once

#include <string>

namespace stackel {

// Returns once the file at path is there, or once its host says it will not come (the load
// that follows then fails as for any missing file). At once where every file is there from the
// start. Takes none of the program's time: a headless run's trace does not see the wait.
void AwaitFile(const std::string& path);

}  // namespace stackel
