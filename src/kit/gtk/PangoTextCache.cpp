#include "kit/gtk/PangoTextCache.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/Mutex.h"
#include "base/Text.h"

namespace orrin::kit::gtk {

namespace {

// Faces tried after the font's own, in order: the CJK sans faces cover Chinese and Latin text.
constexpr const char* kFallbackFaces =
    "Noto Sans CJK SC,Noto Sans CJK,Source Han Sans SC,WenQuanYi Micro Hei,sans-serif";

// Texts of one paint number in the tens; the bound keeps changing texts (countdowns, typed
// names) from growing the cache without end. Past it the layouts start over.
constexpr size_t kMaxLayouts = 512;
// Fonts come from the skin and the rich edits' formats: a few dozen at most.
constexpr size_t kMaxDescriptions = 64;

// What makes one font description.
struct FaceKey {
  std::wstring name;
  int size = 0;
  bool bold = false;
  bool italic = false;
  auto operator<=>(const FaceKey&) const = default;
};

FaceKey FaceOf(const FontInfo& font) { return FaceKey{font.name, std::max(font.size, 1), font.bold, font.italic}; }

// What makes one layout.
struct LayoutKey {
  std::wstring text;
  FaceKey face;
  bool underline = false;
  int width = -1;
  bool wrap = false;
  bool ellipsize = false;
  int alignment = 0;
  auto operator<=>(const LayoutKey&) const = default;
};

struct DescriptionFree {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionFree>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, ObjectUnref>;

DescriptionPtr Describe(const FaceKey& face) {
  DescriptionPtr description(pango_font_description_new());
  std::string families = base::WideToUtf8(face.name);
  families = families.empty() ? kFallbackFaces : families + "," + kFallbackFaces;
  pango_font_description_set_family(description.get(), families.c_str());
  pango_font_description_set_absolute_size(description.get(), face.size * PANGO_SCALE);
  pango_font_description_set_weight(description.get(), face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(), face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

class TextCache {
 public:
  static TextCache& Instance() {
    // Never destroyed: window threads may still measure while the process ends.
    static TextCache* const cache = new TextCache;
    return *cache;
  }

  void With(cairo_t* cr, std::wstring_view text, const FontInfo& font, const TextPlacement& placement,
            const std::function<void(PangoLayout*, const PangoRectangle&)>& use) {
    platform::MutexLock lock(mutex_);
    // The target's font options and transformation decide hinting and metrics; a change makes
    // pango lay the cached layouts out again.
    pango_cairo_update_context(cr != nullptr ? cr : measuring_, context_);
    PangoLayout* layout = Layout(text, font, placement);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    use(layout, logical);
  }

 private:
  TextCache()
      : fontMap_(pango_cairo_font_map_new()),
        context_(pango_font_map_create_context(fontMap_)),
        measuringSurface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
        measuring_(cairo_create(measuringSurface_)) {}

  const PangoFontDescription* Description(const FaceKey& face) ORRIN_REQUIRES(mutex_) {
    auto it = descriptions_.find(face);
    if (it == descriptions_.end()) {
      // Layouts copy the description they are given, so dropping these leaves them intact.
      if (descriptions_.size() >= kMaxDescriptions) descriptions_.clear();
      it = descriptions_.emplace(face, Describe(face)).first;
    }
    return it->second.get();
  }

  PangoLayout* Layout(std::wstring_view text, const FontInfo& font, const TextPlacement& placement)
      ORRIN_REQUIRES(mutex_) {
    LayoutKey key{std::wstring(text),
                  FaceOf(font),
                  font.underline,
                  placement.width,
                  placement.wrap,
                  placement.ellipsize,
                  static_cast<int>(placement.alignment)};
    if (auto it = layouts_.find(key); it != layouts_.end()) return it->second.get();
    if (layouts_.size() >= kMaxLayouts) layouts_.clear();
    LayoutPtr layout(pango_layout_new(context_));
    pango_layout_set_font_description(layout.get(), Description(key.face));
    const std::string utf8 = base::WideToUtf8(text);
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    if (font.underline) {
      PangoAttrList* attributes = pango_attr_list_new();
      pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      pango_layout_set_attributes(layout.get(), attributes);
      pango_attr_list_unref(attributes);
    }
    if (placement.width >= 0 && (placement.wrap || placement.ellipsize)) {
      pango_layout_set_width(layout.get(), placement.width * PANGO_SCALE);
      if (placement.wrap) {
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
      } else {
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      }
    }
    pango_layout_set_alignment(layout.get(), placement.alignment);
    return layouts_.emplace(std::move(key), std::move(layout)).first->second.get();
  }

  platform::Mutex mutex_;
  PangoFontMap* const fontMap_;  // used only under mutex_
  PangoContext* const context_;  // used only under mutex_
  cairo_surface_t* const measuringSurface_;
  cairo_t* const measuring_;  // the target for measuring: pango needs a context, not a target
  std::map<FaceKey, DescriptionPtr> descriptions_ ORRIN_GUARDED_BY(mutex_);
  std::map<LayoutKey, LayoutPtr> layouts_ ORRIN_GUARDED_BY(mutex_);
};

}  // namespace

void WithTextLayout(cairo_t* cr, std::wstring_view text, const FontInfo& font, const TextPlacement& placement,
                    const std::function<void(PangoLayout*, const PangoRectangle&)>& use) {
  TextCache::Instance().With(cr, text, font, placement, use);
}

}  // namespace orrin::kit::gtk
