/*
 * Carries out the two paint operations that need the window's resources. DrawImage resolves an
 * image description through the paint manager's cache and maps it into the control rectangle.
 * DrawText looks up the font.
 */
#include "kit/PaintContext.h"

#include "kit/ImageCache.h"
#include "kit/ImageDescription.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

// Parses the description and loads its file. It then offsets any dest box by the control's
// top-left corner and chooses corner-preserving or plain drawing.
bool PaintContext::DrawImage(std::wstring_view description, const RECT& controlRect) {
  const ImageDescription parsed = ImageDescription::Parse(description);
  // A description without a file draws nothing.
  if (parsed.file.empty()) {
    return false;
  }
  const Image* image = manager_.GetImage(parsed.file);
  if (image == nullptr) {
    return false;
  }
  RECT dest = controlRect;
  // Example: control at (100, 50) with dest 10,5,60,25 draws into 110,55,160,75.
  if (parsed.dest) {
    dest = RECT{controlRect.left + parsed.dest->left, controlRect.top + parsed.dest->top,
                controlRect.left + parsed.dest->right, controlRect.top + parsed.dest->bottom};
  }
  // A corner rectangle of all zeros is treated as having no corners.
  if (parsed.corner && *parsed.corner != RECT{}) {
    painter_.DrawImageWithCorners(*image, dest, parsed.source.value_or(RECT{}), *parsed.corner);
  } else {
    painter_.DrawImage(*image, dest, parsed.source.value_or(RECT{}));
  }
  return true;
}

void PaintContext::DrawText(const RECT& rect, std::wstring_view text, int fontIndex, uint32_t argb, UINT style) {
  const FontInfo* font = manager_.GetFontInfo(fontIndex);
  // An unknown index falls back to the manager's default font.
  painter_.DrawText(rect, text, font != nullptr ? *font : manager_.GetDefaultFont(), argb, style);
}

}  // namespace orrin::kit
