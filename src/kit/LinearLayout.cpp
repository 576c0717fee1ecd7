/*
 * Lays out a row or column of children along one axis using a small Axis helper, so one piece of
 * arithmetic serves both directions. LayoutChildren first sorts the children: hidden ones are
 * skipped, floating ones are placed on their own, and the rest are kept in order. It then measures
 * the space the fixed sizes, paddings and gaps use, and splits what is left among the children
 * without a fixed size. A final pass moves a cursor along the axis and gives each child its
 * rectangle.
 */
#include "kit/LinearLayout.h"

#include <algorithm>
#include <vector>

namespace orrin::kit {

namespace {

// One axis of a rectangle or a padding, so that both directions share the arithmetic.
struct Axis {
  // Chooses the axis: true maps the main axis to top/bottom and height, false maps it to
  // left/right and width.
  bool vertical;
  [[nodiscard]] int Start(const RECT& r) const { return vertical ? r.top : r.left; }
  [[nodiscard]] int End(const RECT& r) const { return vertical ? r.bottom : r.right; }
  [[nodiscard]] int CrossStart(const RECT& r) const { return vertical ? r.left : r.top; }
  [[nodiscard]] int CrossEnd(const RECT& r) const { return vertical ? r.right : r.bottom; }
  [[nodiscard]] int Fixed(const Control& c) const { return vertical ? c.GetFixedHeight() : c.GetFixedWidth(); }
  [[nodiscard]] int CrossFixed(const Control& c) const { return vertical ? c.GetFixedWidth() : c.GetFixedHeight(); }
  // Arguments are in axis terms, so for a vertical axis start/end become top/bottom and the cross
  // values become left/right.
  [[nodiscard]] RECT Make(int start, int end, int crossStart, int crossEnd) const {
    return vertical ? RECT{crossStart, start, crossEnd, end} : RECT{start, crossStart, end, crossEnd};
  }
};

}  // namespace

void LinearLayout::LayoutChildren(const RECT& inner) {
  const Axis axis{vertical_};
  // Only the children in this list take part in the sizing and cursor passes below.
  std::vector<Control*> flowing;
  for (const auto& item : Items()) {
    // Hidden children are dropped here, so they take neither a share nor a gap.
    if (!item->GetOwnVisibility()) {
      continue;
    }
    // A floating child is placed on its own and adds nothing to `taken` or the cursor.
    if (item->IsFloat()) {
      PlaceFloating(*item);
      continue;
    }
    flowing.push_back(item.get());
  }
  // Returning here also ensures `flowing.size() - 1` below is never computed on an empty list.
  if (flowing.empty()) {
    return;
  }

  // There are n-1 gaps between n children. Example: 3 children with child padding 10 start `taken`
  // at 20.
  int taken = GetChildPadding() * static_cast<int>(flowing.size() - 1);
  int stretching = 0;
  for (const Control* child : flowing) {
    // Every child's padding counts, and so does its fixed size. A stretching child has a fixed
    // size of 0, so only its padding is added.
    taken += axis.Start(child->GetPadding()) + axis.End(child->GetPadding()) + axis.Fixed(*child);
    // A fixed size of 0 marks a child that takes a part of the spare space.
    stretching += axis.Fixed(*child) == 0 ? 1 : 0;
  }
  // This is clamped at 0, so children that overflow get no share. They are not shrunk, and the
  // cursor runs past the end.
  const int spare = std::max(axis.End(inner) - axis.Start(inner) - taken, 0);
  // Worked example: inner width 301, gaps 20 and one fixed child of 100 give spare 181. With two
  // stretching children that is share 90 and remainder 1.
  const int share = stretching > 0 ? spare / stretching : 0;
  const int remainder = stretching > 0 ? spare - share * stretching : 0;

  // The cursor marks where the next child's leading padding begins.
  int cursor = axis.Start(inner);
  int stretched = 0;
  for (Control* child : flowing) {
    const RECT& padding = child->GetPadding();
    int length = axis.Fixed(*child);
    // The counter below finds the last stretching child, which takes the remainder. In the example
    // above the first gets 90 and the second 91.
    if (length == 0) {
      ++stretched;
      length = share + (stretched == stretching ? remainder : 0);
    }
    const int start = cursor + axis.Start(padding);
    // Across the axis every child starts at the inner edge plus its own leading padding.
    const int crossStart = axis.CrossStart(inner) + axis.CrossStart(padding);
    int crossEnd = axis.CrossEnd(inner) - axis.CrossEnd(padding);
    // A fixed cross size replaces the fill and is anchored at crossStart.
    if (axis.CrossFixed(*child) > 0) {
      crossEnd = crossStart + axis.CrossFixed(*child);
    }
    // The max keeps the cross extent from going negative when the padding is wider than the inner
    // rectangle.
    child->SetPos(axis.Make(start, start + length, crossStart, std::max(crossEnd, crossStart)));
    // The next child starts after this child's trailing padding and one gap.
    cursor = start + length + axis.End(padding) + GetChildPadding();
  }
}

}  // namespace orrin::kit
