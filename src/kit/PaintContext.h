#pragma once
// One paint of one window, handed down the control tree: the backend's painter plus the window's
// images and fonts. Window thread only, alive for the duration of the paint.

#include <string_view>

#include "kit/IPainter.h"
#include "kit/WindowTypes.h"

namespace orrin::kit {

class PaintManager;

class PaintContext {
 public:
  PaintContext(IPainter& painter, PaintManager& manager) : painter_(painter), manager_(manager) {}

  void FillRect(const RECT& rect, uint32_t argb) { painter_.FillRect(rect, argb); }
  // Draws an image description into a control's rectangle (its dest is relative to that
  // rectangle). False when the image cannot be read.
  bool DrawImage(std::wstring_view description, const RECT& controlRect);
  // Draws text in the window's font `fontIndex` (-1 or an unknown index: the default font).
  void DrawText(const RECT& rect, std::wstring_view text, int fontIndex, uint32_t argb, UINT style);

 private:
  IPainter& painter_;
  PaintManager& manager_;
};

}  // namespace orrin::kit
