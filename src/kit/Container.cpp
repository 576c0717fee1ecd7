/*
 * Keeps the owned children of a container in drawing order and passes the container's state down
 * to them. Adding or removing a child updates its manager and parent links and asks for a new
 * layout pass; removed children go to the paint manager to be destroyed later. SetPos works out
 * the inner rectangle and hands it to the overridable LayoutChildren, which stretches or fixes
 * each shown child and places the floating ones. Searches, traversal and painting walk the
 * children in order, except hit testing, which walks them backwards.
 */
#include "kit/Container.h"

#include <algorithm>

#include "kit/AttributeValues.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

Control* Container::Add(std::unique_ptr<Control> control) { return AddAt(std::move(control), items_.size()); }

Control* Container::AddAt(std::unique_ptr<Control> control, size_t index) {
  if (!control) {
    return nullptr;
  }
  Control* added = control.get();
  // An index past the end appends: with three children, index 10 becomes 3.
  index = std::min(index, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(control));
  // This runs after the insert so that the new child, and for a container its whole subtree, gets
  // this container's manager and has this container as its parent.
  added->SetManager(GetManager(), this);
  NeedUpdate();
  return added;
}

bool Container::Remove(Control* control) {
  const int index = GetItemIndex(control);
  if (index < 0) {
    return false;
  }
  // The child is moved out before the erase so that the vector no longer holds it while Discard
  // runs.
  auto removed = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  Discard(std::move(removed));
  NeedUpdate();
  return true;
}

void Container::RemoveAll() {
  // Taking the whole vector first leaves items_ empty before any child is discarded.
  auto removed = std::move(items_);
  // A moved-from vector has unspecified contents; clear makes sure it is empty.
  items_.clear();
  for (auto& item : removed) {
    Discard(std::move(item));
  }
  NeedUpdate();
}

// A removed control may be the one whose event is being handled (a click that clears its own
// column), so the paint manager keeps it until the current message has been handled.
void Container::Discard(std::unique_ptr<Control> control) {
  PaintManager* manager = GetManager();
  // Outside a tree there is no manager to defer to, so the control is destroyed when this returns.
  if (manager == nullptr) {
    return;
  }
  // It is released and detached before being handed over, so the manager no longer tracks it and
  // it no longer reaches the manager while it waits.
  manager->ReleaseControl(control.get());
  control->SetManager(nullptr, nullptr);
  manager->DestroyLater(std::move(control));
}

Control* Container::GetItemAt(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

int Container::GetItemIndex(const Control* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == control) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Container::SetInset(const RECT& inset) {
  inset_ = inset;
  NeedUpdate();
}

void Container::SetChildPadding(int padding) {
  childPadding_ = padding;
  NeedUpdate();
}

void Container::SetManager(PaintManager* manager, Control* parent) {
  Control::SetManager(manager, parent);
  for (const auto& item : items_) {
    item->SetManager(manager, this);
  }
}

void Container::SetPos(const RECT& rect) {
  Control::SetPos(rect);
  const RECT inner{rect.left + inset_.left, rect.top + inset_.top, rect.right - inset_.right,
                   rect.bottom - inset_.bottom};
  LayoutChildren(inner);
}

void Container::LayoutChildren(const RECT& inner) {
  for (const auto& item : items_) {
    Control& child = *item;
    // Hidden children are skipped entirely, so their rectangle stays as the last pass left it.
    if (!child.GetOwnVisibility()) {
      continue;
    }
    if (child.IsFloat()) {
      PlaceFloating(child);
      continue;
    }
    const RECT& padding = child.GetPadding();
    // Example: inner {0,0,200,100}, padding {5,5,5,5} and fixed width 50 give {5,5,55,95}.
    RECT rect{inner.left + padding.left, inner.top + padding.top, inner.right - padding.right,
              inner.bottom - padding.bottom};
    if (child.GetFixedWidth() > 0) {
      rect.right = rect.left + child.GetFixedWidth();
    }
    if (child.GetFixedHeight() > 0) {
      rect.bottom = rect.top + child.GetFixedHeight();
    }
    // Padding larger than the inner rectangle would turn the rectangle inside out; the clamp
    // leaves it empty at its left or top edge instead.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    child.SetPos(rect);
  }
}

void Container::PlaceFloating(Control& child) const {
  // The position is measured from the container's full rectangle, so the inset does not move
  // floating children. Fixed XY {10,20} in a container at {100,50,...} gives left 110 and top 70.
  // A zero fixed size gives an empty rectangle.
  const RECT& origin = GetPos();
  const POINT at = child.GetFixedXY();
  const int left = origin.left + at.x;
  const int top = origin.top + at.y;
  child.SetPos(RECT{left, top, left + child.GetFixedWidth(), top + child.GetFixedHeight()});
}

AttributeResult Container::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"inset") {
    return ApplyRect(value, [this](const RECT& rect) { SetInset(rect); });
  }
  if (name == L"childpadding") {
    return ApplyInt(value, [this](int padding) { SetChildPadding(padding); });
  }
  // Any other name goes to the base class, which answers Unknown for names it does not know
  // either.
  return Control::SetAttribute(name, value);
}

Control* Container::FindByName(std::wstring_view name) {
  // The search is depth-first in pre-order: first the container itself, then each child's subtree
  // in order. The first match wins.
  if (Control* self = Control::FindByName(name)) {
    return self;
  }
  for (const auto& item : items_) {
    if (Control* found = item->FindByName(name)) {
      return found;
    }
  }
  return nullptr;
}

// Children are searched topmost first (the last one added is drawn last, so it is on top).
Control* Container::FindAt(POINT point) {
  if (!GetOwnVisibility() || !Contains(GetPos(), point)) {
    return nullptr;
  }
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (Control* found = (*it)->FindAt(point)) {
      return found;
    }
  }
  // A container with mouse input disabled still lets its children be hit; only the container
  // itself is passed over.
  return IsMouseEnabled() ? this : nullptr;
}

void Container::ForEach(const std::function<void(Control&)>& visit) {
  visit(*this);
  for (const auto& item : items_) {
    item->ForEach(visit);
  }
}

void Container::Paint(PaintContext& context) {
  if (!GetOwnVisibility()) {
    return;
  }
  // Children paint after the container's background and content, so they appear over it, and later
  // children appear over earlier ones.
  Control::Paint(context);
  for (const auto& item : items_) {
    item->Paint(context);
  }
}

}  // namespace orrin::kit
