// The Windows build's fonts: the folder "fonts" beside stackel.exe, as the release zip lays
// them out (and scripts/build-windows.sh beside the built program).
#include "platform/base/system_files.h"
#include "platform/raster/glyph_source.h"

namespace stackel {

std::string FontFolder() {
  const std::string program = os::ProgramFile();
  return program.substr(0, program.find_last_of("\\/") + 1) + "fonts\\";
}

}  // namespace stackel
