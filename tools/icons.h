// The program's icon: the beach ball of the scene on a transparent ground, in the sizes that
// desktops ask for, laid out as an icon theme's folders.
#pragma once

#include <string>

namespace assets {

// The icon's sizes in pixels, one PNG each.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Writes THEME_DIR/SIZExSIZE/apps/stackel.png for every size of kIconSizes.
void WriteIcons(const std::string& themeDir);

}  // namespace assets
