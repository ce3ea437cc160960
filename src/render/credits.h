// The credit lines of the scene and the two title screens: who made this program and under
// which terms it may be shared.
#pragma once

#include <string_view>

namespace stackel::render {

// Shown under the heading of the scene and of the loading screen. Both lines stay short
// enough to end inside the screen in the bold 10-point face (about 400 and 500 pixels).
constexpr std::string_view kCreditLine = "stackel (c) 2026 the stackel developers. MIT licence.";

// Shown under the heading of the goodbye screen.
constexpr std::string_view kFarewellCreditLine =
    "Thanks for watching! (c) 2026 the stackel developers, MIT licence.";

}  // namespace stackel::render
