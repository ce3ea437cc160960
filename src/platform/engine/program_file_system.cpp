// The program's own file on Linux and Windows: as the system names it (platform/base/
// system_files.h: the link the kernel keeps in /proc, or GetModuleFileNameW).
#include "platform/base/failure.h"
#include "platform/base/system_files.h"
#include "platform/engine/program_file.h"

namespace stackel {

std::string ProgramFileForAssets() {
  try {
    return os::ProgramFile();
  } catch (const Failure& failure) {
    throw Failure(std::string(failure.what()) + "; --assets DIR names the folder of its pictures and sounds");
  }
}

}  // namespace stackel
