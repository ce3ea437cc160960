// The program's own executable file, as the system names it: the one call about it, with a
// definition for each kind of system (program_file_system.cpp on Linux and Windows, which
// asks the system; program_file_web.cpp), chosen by the build.
#pragma once

#include <string>

namespace stackel {

// The path of the running executable; throws Failure with the system's reason when the
// system cannot tell.
std::string ProgramFile();

}  // namespace stackel
