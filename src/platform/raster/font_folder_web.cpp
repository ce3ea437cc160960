// The web build's fonts: the page unpacks them into this folder of its virtual file system.
#include "platform/raster/glyph_source.h"

namespace stackel {

std::string FontFolder() { return "/fonts/"; }

}  // namespace stackel
