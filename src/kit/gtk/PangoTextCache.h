#pragma once
// Text laid out with pango for the cairo painter and for the kit's text measurement, with what
// pango builds kept between paints and between threads:
// - one font map and one pango context for the whole process (pango's default font map is one per
//   thread, so every window thread would otherwise find its fonts, sort their fallbacks and load
//   their faces afresh);
// - the font description of each font (face, size, weight, style);
// - the layouts of the texts already laid out, keyed by text, font and placement, so that the
//   measurement of a text and its drawing, and every later paint of it, shape it once.
// The fonts a layout names resolve through the font map, which keeps each description's sorted
// fallback faces and the faces it loaded.
//
// Fonts: the font's face name comes first, then the Noto CJK sans faces, then "sans-serif", so a
// face this machine lacks (the skin's "Microsoft YaHei") falls back to a CJK sans through
// fontconfig and Chinese text never shows as empty boxes. Sizes are pixels.
//
// Threading: any thread. Pango's objects are not thread-safe, so every call holds the cache's one
// mutex while it touches them, drawing included; they never leave the cache.

#include <cairo.h>
#include <pango/pango.h>

#include <functional>
#include <string_view>

#include "kit/FontInfo.h"
#include "kit/WindowTypes.h"

namespace orrin::kit::gtk {

// How a text is laid out inside its rectangle.
struct TextPlacement {
  int width = -1;          // pixels; -1 leaves the lines unbounded (one per '\n'-separated part)
  bool wrap = false;       // break words (and inside words) at `width`
  bool ellipsize = false;  // end the line with "…" at `width`
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
  bool operator==(const TextPlacement&) const = default;
};

// Runs `use` with the layout of `text` for `cr` (null: for measuring only) and the layout's logical
// extent in pixels, under the cache's lock; `use` may show the layout on `cr`, must not keep it and
// must not call back into the cache.
void WithTextLayout(cairo_t* cr, std::wstring_view text, const FontInfo& font, const TextPlacement& placement,
                    const std::function<void(PangoLayout* layout, const PangoRectangle& logical)>& use);

}  // namespace orrin::kit::gtk
