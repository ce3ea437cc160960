// Writing an image as a PNG file, for the headless run's screenshots.
#pragma once

#include <string>

#include "platform/base/pixels.h"

namespace stackel {

// Writes img as an 8-bit RGB PNG, whole or absent; throws Failure when the file cannot be
// written.
void WritePng(const std::string& path, const Image& img);

}  // namespace stackel
