// The program's own executable file, where the run looks for its pictures and sounds beside
// it: the system's answer (platform/base/system_files.h's os::ProgramFile) with the way out of
// a failure added, or the web build's module file system's; one definition for each
// (program_file_system.cpp on Linux and Windows, program_file_web.cpp), chosen by the build.
#pragma once

#include <string>

namespace stackel {

// The path of the running executable; throws Failure with the system's reason when the
// system cannot tell, and that --assets DIR names the folder instead.
std::string ProgramFileForAssets();

}  // namespace stackel
