/*
 * Option state handling. SetSelected is the single point where the state changes: it clears group
 * peers across the window's control tree and sends "selectchanged". Activate builds on Button's
 * click and then toggles or selects. The painting and text colour overrides switch to the selected
 * look while selected_ is set.
 */
#include "kit/Option.h"

#include "kit/AttributeValues.h"
#include "kit/Notification.h"
#include "kit/PaintContext.h"
#include "kit/PaintManager.h"

namespace orrin::kit {

void Option::SetSelected(bool selected, bool notify) {
  // This early return also ends the recursion: a peer that is already cleared does not walk the
  // tree again.
  if (selected_ == selected) {
    return;
  }
  // The state is set before peers are cleared. A peer's own walk then skips this option, which is
  // already selected.
  selected_ = selected;
  // Only a selection clears peers. Deselecting a grouped option leaves the group with none
  // selected.
  if (selected && !group_.empty()) {
    ClearGroupPeers();
  }
  Invalidate();
  // Without a manager the change happens silently.
  if (notify && GetManager() != nullptr) {
    GetManager()->SendNotify(this, kNotifySelectChanged);
  }
}

// Walks every control under the window's root. Each peer it deselects sends its own
// "selectchanged".
void Option::ClearGroupPeers() {
  PaintManager* manager = GetManager();
  if (manager == nullptr || manager->GetRoot() == nullptr) {
    return;
  }
  manager->GetRoot()->ForEach([this](Control& control) {
    auto* peer = dynamic_cast<Option*>(&control);
    if (peer != nullptr && peer != this && peer->group_ == group_) {
      // This uses the default notify, so a cleared peer reports its change too.
      peer->SetSelected(false);
    }
  });
}

void Option::SetSelectedImage(std::wstring_view image) {
  selectedImage_ = std::wstring(image);
  Invalidate();
}

void Option::SetSelectedTextColor(uint32_t color) {
  selectedTextColor_ = color;
  Invalidate();
}

bool Option::Activate() {
  if (!Button::Activate()) {
    return false;
  }
  // A grouped option only ever becomes selected by a click. An option without a group flips.
  SetSelected(group_.empty() ? !selected_ : true);
  return true;
}

AttributeResult Option::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (name == L"selected") {
    // A layout attribute sets the state without notifying.
    return ApplyFlag(value, [this](bool selected) { SetSelected(selected, false); });
  }
  if (name == L"group") {
    SetGroup(value);
    return AttributeResult::Applied;
  }
  if (name == L"selectedimage") {
    SetSelectedImage(value);
    return AttributeResult::Applied;
  }
  if (name == L"selectedtextcolor") {
    return ApplyColor(value, [this](uint32_t color) { SetSelectedTextColor(color); });
  }
  return Button::SetAttribute(name, value);
}

uint32_t Option::CurrentTextColor() const {
  // A selected text colour of 0 counts as unset and falls back to the button's colour.
  if (selected_ && selectedTextColor_ != 0) {
    return selectedTextColor_;
  }
  return Button::CurrentTextColor();
}

// While selected with an image, the image and the text replace the button's whole painting.
void Option::PaintContent(PaintContext& context) {
  if (selected_ && !selectedImage_.empty()) {
    context.DrawImage(selectedImage_, GetPos());
    DrawTextLine(context, GetDisplayText(), CurrentTextColor());
    return;
  }
  Button::PaintContent(context);
}

}  // namespace orrin::kit
