#pragma once
// The fonts a skin's layouts declare: the <Font> elements of every layout (".xml" file) of a skin
// folder, its sub-folders included, or of a ZIP skin package. A backend measures and draws a
// sample in each before the first window, so its font caches are warm when windows open.
//
// Files that cannot be read or parsed are skipped (the window that uses them says why when it
// opens). Any thread.

#include <vector>

#include "kit/FontInfo.h"
#include "kit/SkinResources.h"

namespace orrin::kit {

// Each distinct font once (ids are not kept: two layouts may give one font different ids), in the
// order first met.
[[nodiscard]] std::vector<FontInfo> SkinFonts(const SkinSource& skin);

}  // namespace orrin::kit
