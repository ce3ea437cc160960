// The credit lines of the scene and the two title screens: who made this program and under
// which terms it may be shared.
#pragma once

#include <string_view>

namespace stackel::render {

// Shown under the heading of the scene and of the loading screen.
constexpr std::string_view kCreditLine =
    "stackel - a layered 2D graphics demo. (c) 2026 the stackel developers, MIT licence.";

// Shown under the heading of the goodbye screen.
constexpr std::string_view kFarewellCreditLine =
    "Thanks for watching stackel. (c) 2026 the stackel developers, MIT licence.";

}  // namespace stackel::render
