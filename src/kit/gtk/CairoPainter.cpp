/*
 * Draws kit windows with cairo and pango into ARGB32 image surfaces. A CairoPainter owns a cairo
 * context on a frame from MakeFrame; its destructor destroys the context, flushes the frame and
 * hands it to the `finished` callback. Building a painter with a callback sets the flag that ends
 * WarmFonts. Images are decoded through gdk-pixbuf once per fingerprint into a process-wide map
 * under its mutex, then stretched whole or as nine cells. Text goes through WithTextLayout, which
 * DrawText, MeasureTextWithPango and the warm-up share.
 */
#include "kit/gtk/CairoPainter.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "base/Text.h"
#include "kit/ImageCache.h"
#include "kit/WindowMessages.h"
#include "kit/gtk/PangoTextCache.h"
#include "platform/Mutex.h"

namespace orrin::kit::gtk {

namespace {

// Extracts one 8-bit channel as a value from 0 to 1: Channel(0x80FF0000, 24) is 128 / 255, about
// 0.502.
double Channel(uint32_t argb, int shift) { return static_cast<double>((argb >> shift) & 0xFFu) / 255.0; }

void SetColor(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, Channel(argb, 16), Channel(argb, 8), Channel(argb, 0), Channel(argb, 24));
}

// Set by the first paint of a window: the font warm-up gives way to it.
std::atomic<bool> g_windowPainting{false};

// Decoded images by the fingerprint of their bytes; a skin has a few dozen small images, so they
// stay for the life of the process. Decoding is the expensive part of drawing an image.
platform::Mutex g_imagesMutex;
std::map<uint64_t, cairo_surface_t*> g_decoded ORRIN_GUARDED_BY(g_imagesMutex);  // never freed

cairo_surface_t* Decode(const Image& image) {
  platform::MutexLock guard(g_imagesMutex);
  // The cache is consulted before the data is checked, so a fingerprint once decoded still draws
  // when a later image carries no bytes. Failed decodes are not stored and are retried on each
  // draw.
  if (auto it = g_decoded.find(image.fingerprint); it != g_decoded.end()) {
    return it->second;
  }
  if (!image.data || image.data->empty()) {
    return nullptr;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data->data()),
                                               image.data->size(), &error) != FALSE;
  // close takes the error pointer only when write succeeded, since a GError that is already set
  // must not be set again. A failed write still closes the loader.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
  if (error != nullptr) {
    g_error_free(error);
  }
  cairo_surface_t* surface = nullptr;
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) {
    // The surface is made while the loader still holds the pixbuf. The surface then outlives the
    // loader's unref, and the map keeps it for good.
    surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
  }
  g_object_unref(loader);
  if (surface != nullptr) {
    g_decoded.emplace(image.fingerprint, surface);
  }
  return surface;
}

// Draws the part `source` of `surface` stretched over `dest` (all in pixels).
void Blit(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh, double dx, double dy,
          double dw, double dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  // The scale maps the source size onto the destination: a 10-pixel-wide part drawn 30 pixels wide
  // scales by 3. The offset -sx, -sy puts the part's corner at the origin.
  cairo_scale(cr, dw / sw, dh / sh);
  cairo_set_source_surface(cr, surface, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // PAD repeats edge pixels beyond the surface, so filtering at the image's border blends with the
  // edge rather than with transparency. The clip keeps the result inside dest.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

RECT SourceOf(cairo_surface_t* surface, const RECT& source) {
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // An empty source selects the whole image. Otherwise the source is clamped to the image, so for
  // a 40x20 image {30, 0, 60, 20} becomes {30, 0, 40, 20}.
  if (IsEmpty(source)) {
    return RECT{0, 0, width, height};
  }
  return RECT{std::clamp(source.left, 0, width), std::clamp(source.top, 0, height), std::clamp(source.right, 0, width),
              std::clamp(source.bottom, 0, height)};
}

// Latin letters, digits, punctuation and Chinese characters common in the skin's texts, on two
// lines: what WarmFonts lays out in each font.
constexpr std::wstring_view kWarmSample =
    L"AaBbCcDdEeGgHhMmNnOoPpQqRrSsWwXxYyZz 0123456789 .,:;!?@#%&*()+-_/\n"
    L"账号密码登录注册游客忘记其他方式我已阅读并同意用户协议和隐私政策确定取消手机验证码实名认证，。？！：《》（）";

}  // namespace

SurfacePtr MakeFrame(int width, int height, int scale) {
  // Scale and both sides are held to at least 1. A 200x100 frame at scale 2 allocates 400x200
  // device pixels, and the device scale lets drawing use 200x100 coordinates.
  scale = std::max(scale, 1);
  SurfacePtr frame(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1) * scale, std::max(height, 1) * scale));
  cairo_surface_set_device_scale(frame.get(), scale, scale);
  return frame;
}

CairoPainter::CairoPainter(SurfacePtr frame, std::function<void(SurfacePtr)> finished)
    : frame_(std::move(frame)), cr_(cairo_create(frame_.get())), finished_(std::move(finished)) {
  // Only window painters, those with a callback, stop the font warm-up.
  if (finished_) {
    g_windowPainting.store(true, std::memory_order_relaxed);
  }
}

CairoPainter::~CairoPainter() {
  // The context is destroyed and the surface flushed before the frame is handed on, so the
  // receiver gets every drawn pixel.
  cairo_destroy(cr_);
  cairo_surface_flush(frame_.get());
  if (finished_) {
    finished_(std::move(frame_));
  }
}

void CairoPainter::FillRect(const RECT& rect, uint32_t argb) {
  if (IsEmpty(rect)) {
    return;
  }
  // A colour without alpha (0x00RRGGBB) is meant opaque, as the skin's colours are written.
  if ((argb & 0xFF000000u) == 0) {
    argb |= 0xFF000000u;
  }
  SetColor(cr_, argb);
  cairo_rectangle(cr_, rect.left, rect.top, Width(rect), Height(rect));
  cairo_fill(cr_);
}

void CairoPainter::DrawImage(const Image& image, const RECT& dest, const RECT& source) {
  cairo_surface_t* surface = Decode(image);
  if (surface == nullptr || IsEmpty(dest)) {
    return;
  }
  const RECT part = SourceOf(surface, source);
  Blit(cr_, surface, part.left, part.top, Width(part), Height(part), dest.left, dest.top, Width(dest), Height(dest));
}

void CairoPainter::DrawImageWithCorners(const Image& image, const RECT& dest, const RECT& source, const RECT& corner) {
  cairo_surface_t* surface = Decode(image);
  if (surface == nullptr || IsEmpty(dest)) {
    return;
  }
  const RECT part = SourceOf(surface, source);
  // Corners no larger than half of either side, so the bands never overlap.
  const int l = std::clamp(corner.left, 0, std::min(Width(part), Width(dest)) / 2);
  const int r = std::clamp(corner.right, 0, std::min(Width(part), Width(dest)) / 2);
  const int t = std::clamp(corner.top, 0, std::min(Height(part), Height(dest)) / 2);
  const int b = std::clamp(corner.bottom, 0, std::min(Height(part), Height(dest)) / 2);
  const int sx[4] = {part.left, part.left + l, part.right - r, part.right};
  const int sy[4] = {part.top, part.top + t, part.bottom - b, part.bottom};
  const int dx[4] = {dest.left, dest.left + l, dest.right - r, dest.right};
  const int dy[4] = {dest.top, dest.top + t, dest.bottom - b, dest.bottom};
  // The three columns and three rows give nine cells. Corners are copied at 1:1, edge bands
  // stretch along one axis and the centre along both. Blit skips cells of zero size, such as those
  // of a zero corner.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      Blit(cr_, surface, sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row], dx[column], dy[row],
           dx[column + 1] - dx[column], dy[row + 1] - dy[row]);
    }
  }
}

void CairoPainter::DrawText(const RECT& rect, std::wstring_view text, const FontInfo& font, uint32_t argb, UINT style) {
  if (text.empty() || IsEmpty(rect)) {
    return;
  }
  if ((argb & 0xFF000000u) == 0) {
    argb |= 0xFF000000u;
  }
  TextPlacement placement;
  // Wrapping needs DT_WORDBREAK without DT_SINGLELINE. Ellipsizing applies only to unwrapped text,
  // and either one gives the layout the rect's width.
  placement.wrap = (style & DT_SINGLELINE) == 0 && (style & DT_WORDBREAK) != 0;
  placement.ellipsize = !placement.wrap && (style & DT_END_ELLIPSIS) != 0;
  if (placement.wrap || placement.ellipsize) {
    placement.width = Width(rect);
  }
  if ((style & DT_CENTER) != 0) {
    placement.alignment = PANGO_ALIGN_CENTER;
  } else if ((style & DT_RIGHT) != 0) {
    placement.alignment = PANGO_ALIGN_RIGHT;
  }
  WithTextLayout(cr_, text, font, placement, [&](PangoLayout* layout, const PangoRectangle& logical) {
    double x = rect.left;
    // With no width set (below zero) the layout cannot align the line, so the start is moved
    // instead. A 40-pixel line centred in a 100-wide rect at left 10 starts at 10 + 30 = 40.
    // DT_CENTER wins over DT_RIGHT.
    if (placement.width < 0) {
      // Unwrapped: align the line ourselves.
      if ((style & DT_CENTER) != 0) {
        x = rect.left + (Width(rect) - logical.width) / 2.0;
      } else if ((style & DT_RIGHT) != 0) {
        x = rect.right - logical.width;
      }
    }
    double y = rect.top;
    // Vertical placement uses the whole layout's height, for wrapped text too. DT_VCENTER wins
    // over DT_BOTTOM.
    if ((style & DT_VCENTER) != 0) {
      y = rect.top + (Height(rect) - logical.height) / 2.0;
    } else if ((style & DT_BOTTOM) != 0) {
      y = rect.bottom - logical.height;
    }
    cairo_save(cr_);
    cairo_rectangle(cr_, rect.left, rect.top, Width(rect), Height(rect));
    cairo_clip(cr_);
    SetColor(cr_, argb);
    // The start is truncated to whole pixels, and the text is clipped to rect.
    cairo_move_to(cr_, static_cast<int>(x), static_cast<int>(y));
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
  });
}

SIZE MeasureTextWithPango(std::wstring_view text, const FontInfo& font) {
  if (text.empty()) {
    return SIZE{0, 0};
  }
  SIZE size{0, 0};
  // A null context with the default placement measures text as DrawText lays out unwrapped text.
  WithTextLayout(nullptr, text, font, TextPlacement{}, [&size](PangoLayout*, const PangoRectangle& logical) {
    size = SIZE{logical.width, logical.height};
  });
  return size;
}

void WarmFonts(std::span<const FontInfo> fonts) {
  for (const FontInfo& font : fonts) {
    // The flag is checked before each font, so a paint that begins mid-loop stops the warm-up
    // after the font in progress.
    if (g_windowPainting.load(std::memory_order_relaxed)) {
      return;  // a window paints: from now on it loads what it needs, without competing
    }
    (void)MeasureTextWithPango(kWarmSample, font);
  }
}

bool WriteSurfacePng(cairo_surface_t* surface, const char* path) {
  return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

}  // namespace orrin::kit::gtk
