// Loading a picture as the program loads every one of them: an off-screen surface of the
// given size made from the file, then keyed on the pure green that each picture leaves out.
#pragma once

#include <cstdint>
#include <string>

#include "facts/scene_layout.h"
#include "platform/engine/directx.h"
#include "platform/engine/handles_and_arrays.h"

namespace stackel {

inline Handle<DirectDrawSurface7> LoadKeyedPicture(const Handle<DirectDraw7>& ddraw, const std::string& path,
                                                   std::int32_t wide, std::int32_t high) {
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  desc.dwWidth = wide;
  desc.dwHeight = high;
  Handle<DirectDrawSurface7> surface = ddraw->CreateSurfaceFromFile(path, desc);
  DDCOLORKEY key;
  key.low = kKeyColor;
  key.high = kKeyColor;
  surface->SetColorKey(DDCKEY_SRCBLT, key);
  return surface;
}

}  // namespace stackel
