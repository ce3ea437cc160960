// The program's own file in the web build: the page and the node runner unpack the pictures,
// sounds and fonts into the module's file system at the folder main starts in, and the
// program stands there beside them.
#include "platform/engine/program_file.h"

namespace stackel {

std::string ProgramFileForAssets() { return "./stackel"; }

}  // namespace stackel
