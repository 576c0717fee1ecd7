#pragma once
// Drawing a kit window with cairo and pango: the painter the display backend hands out for each
// paint, text measurement that matches what it draws, and decoding of the skin's images.
//
// None of this needs the display thread: it draws into cairo image surfaces, which any one thread
// may use at a time. Text goes through the process's one pango text cache (PangoTextCache.h: the
// fonts, their fallbacks and the laid-out texts, under its own lock); the decoded-image cache is
// shared and guarded here.

#include <cairo.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "kit/IPainter.h"

namespace orrin::kit::gtk {

// A cairo surface owned by a unique pointer.
struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// An ARGB32 surface of `width` x `height` device-independent pixels at `scale` device pixels per
// pixel, cleared to transparent.
[[nodiscard]] SurfacePtr MakeFrame(int width, int height, int scale);

class CairoPainter final : public IPainter {
 public:
  // Draws into `frame`; `finished` receives the frame when the painter goes (the paint is done). A
  // painter with `finished` paints a window, and its start ends the font warm-up (WarmFonts).
  CairoPainter(SurfacePtr frame, std::function<void(SurfacePtr)> finished);
  ~CairoPainter() override;
  CairoPainter(const CairoPainter&) = delete;
  CairoPainter& operator=(const CairoPainter&) = delete;

  void FillRect(const RECT& rect, uint32_t argb) override;
  void DrawImage(const Image& image, const RECT& dest, const RECT& source) override;
  void DrawImageWithCorners(const Image& image, const RECT& dest, const RECT& source, const RECT& corner) override;
  void DrawText(const RECT& rect, std::wstring_view text, const FontInfo& font, uint32_t argb, UINT style) override;

 private:
  SurfacePtr frame_;
  cairo_t* cr_;
  std::function<void(SurfacePtr)> finished_;
};

// Extent of `text` as DrawText draws it on one line per '\n'-separated part.
[[nodiscard]] SIZE MeasureTextWithPango(std::wstring_view text, const FontInfo& font);

// Lays out a sample of Latin letters, digits and common Chinese characters in each of `fonts`, so
// that the first paint using them finds each font resolved and its faces and shaping loaded. For a
// background thread at start-up; any thread may call it. It stops once a window's paint has begun
// (the text cache has one lock): the paint then loads the rest of what it needs, and only the
// glyphs it shows are drawn.
void WarmFonts(std::span<const FontInfo> fonts);

// Writes a surface as PNG; false on failure.
bool WriteSurfacePng(cairo_surface_t* surface, const char* path);

}  // namespace orrin::kit::gtk
