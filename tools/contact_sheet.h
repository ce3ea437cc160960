// One PNG showing every generated picture with its name, key green as a checkerboard, for
// looking the whole set over at once.
#pragma once

#include <string>

namespace assets {

// Reads the pictures from `assetDir` (as written there by the generator) and writes the
// sheet to `pngPath`.
void WriteContactSheet(const std::string& assetDir, const std::string& pngPath);

}  // namespace assets
