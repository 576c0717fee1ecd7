#pragma once
// A control that holds other controls and owns them. The plain container gives every child that
// is not floating its own inner rectangle (its rectangle less the inset), less the child's padding;
// a child with a fixed width or height keeps that size, anchored at the top-left. A floating child
// is placed at its fixed position relative to the container's top-left corner, with its fixed
// size. Hidden children take no space and keep their last rectangle.
//
// Attributes: inset ("l,t,r,b"), childpadding (the gap the layouts put between children).

#include <memory>
#include <vector>

#include "kit/Control.h"

namespace orrin::kit {

class Container : public Control {
 public:
  static constexpr std::wstring_view kClass = L"Container";
  [[nodiscard]] std::wstring_view GetClass() const override { return kClass; }

  // Takes `control` into the tree (at the end, or before position `index`); returns it.
  Control* Add(std::unique_ptr<Control> control);
  Control* AddAt(std::unique_ptr<Control> control, size_t index);
  // Removes and destroys a child (once the message being handled is done); false when it is not a
  // child of this container.
  bool Remove(Control* control);
  void RemoveAll();
  [[nodiscard]] size_t GetCount() const { return items_.size(); }
  [[nodiscard]] Control* GetItemAt(size_t index) const;
  // Position among the children, -1 when not a child.
  [[nodiscard]] int GetItemIndex(const Control* control) const;

  [[nodiscard]] const RECT& GetInset() const { return inset_; }
  void SetInset(const RECT& inset);
  [[nodiscard]] int GetChildPadding() const { return childPadding_; }
  void SetChildPadding(int padding);

  void SetManager(PaintManager* manager, Control* parent) override;
  void SetPos(const RECT& rect) override;
  AttributeResult SetAttribute(std::wstring_view name, std::wstring_view value) override;
  [[nodiscard]] Control* FindByName(std::wstring_view name) override;
  [[nodiscard]] Control* FindAt(POINT point) override;
  void ForEach(const std::function<void(Control&)>& visit) override;
  void Paint(PaintContext& context) override;

 protected:
  // Lays out the children inside `inner` (the rectangle less the inset).
  virtual void LayoutChildren(const RECT& inner);
  // Places a floating child relative to this container.
  void PlaceFloating(Control& child) const;
  [[nodiscard]] const std::vector<std::unique_ptr<Control>>& Items() const { return items_; }

 private:
  void Discard(std::unique_ptr<Control> control);

  std::vector<std::unique_ptr<Control>> items_;
  RECT inset_{};
  int childPadding_ = 0;
};

}  // namespace orrin::kit
