/*
 * Parses a layout file with pugixml and turns it into a Layout. Run checks that the root is
 * <Window> and copies its attributes, then hands each child element to AddWindowChild, which
 * collects fonts, skips shared declarations and builds the single control tree. BuildControl and
 * AddChildren recurse through that tree, counting depth, creating each control by element name and
 * applying its attributes. Any failure writes a message that Where prefixes with the layout name
 * and line, and the partly built tree is discarded.
 */
#include "kit/LayoutBuilder.h"

#include <pugixml.hpp>

#include <algorithm>

#include "base/CSdkLogger.h"
#include "base/Text.h"
#include "kit/AttributeValues.h"
#include "kit/Container.h"
#include "kit/ControlFactory.h"

namespace orrin::kit {

namespace {

// Real layouts nest a handful of containers. The tree is built, laid out, painted and destroyed
// recursively, so a layout nested without bound would overflow the stack; it fails instead.
constexpr int kMaxNesting = 64;

class Builder {
 public:
  // Holds views of the caller's text and name, so a Builder must not outlive them; Build uses one
  // for a single call.
  Builder(std::string_view xml, std::string_view name) : xml_(xml), name_(name) {}

  std::optional<Layout> Run(std::string& error) {
    pugi::xml_document document;
    // encoding_auto lets pugixml detect the text's encoding before parsing.
    const auto parsed = document.load_buffer(xml_.data(), xml_.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
      // The parse offset is a byte position, which Where turns into a line number.
      error = Where(static_cast<size_t>(parsed.offset)) + ": " + parsed.description();
      return std::nullopt;
    }
    const pugi::xml_node window = document.document_element();
    if (std::string_view(window.name()) != "Window") {
      error = Where(window.offset_debug()) + ": the root element is <" + window.name() + ">, not <Window>";
      return std::nullopt;
    }
    Layout layout;
    // Window attributes are copied as wide-string pairs in document order, without being
    // interpreted.
    for (const pugi::xml_attribute attribute : window.attributes()) {
      layout.windowAttributes.emplace_back(Wide(attribute.name()), Wide(attribute.value()));
    }
    for (const pugi::xml_node child : window.children()) {
      // Only element children count; text and comments between them are skipped.
      if (child.type() == pugi::node_element && !AddWindowChild(child, layout, error)) {
        return std::nullopt;
      }
    }
    return layout;
  }

 private:
  static std::wstring Wide(const char* text) { return base::Utf8ToWide(text); }

  std::string Where(ptrdiff_t offset) const {
    const auto end = std::min(static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)), xml_.size());
    const auto line = 1 + std::count(xml_.begin(), xml_.begin() + static_cast<ptrdiff_t>(end), '\n');
    return "layout \"" + std::string(name_) + "\" line " + std::to_string(line);
  }

  bool AddWindowChild(const pugi::xml_node node, Layout& layout, std::string& error) {
    const std::string_view element = node.name();
    if (element == "Font") {
      AddFont(node, layout);
      return true;
    }
    if (element == "Default" || element == "Image") {
      return true;  // shared style and image declarations; the kit reads its controls' attributes only
    }
    // A second control element fails the layout, even when only fonts lie between the two trees.
    if (layout.root) {
      error = Where(node.offset_debug()) + ": <Window> holds a second control tree <" + std::string(element) + ">";
      return false;
    }
    // Depth 1 is the tree's root; a null result means BuildControl has already written the error.
    layout.root = BuildControl(node, 1, error);
    return layout.root != nullptr;
  }

  void AddFont(const pugi::xml_node node, Layout& layout) {
    FontInfo font;
    // Without an id, a font takes its position in the list, so the third font gets 2; ids are not
    // checked for duplicates.
    font.id = node.attribute("id").as_int(static_cast<int>(layout.fonts.size()));
    font.name = Wide(node.attribute("name").value());
    font.size = node.attribute("size").as_int(12);
    font.bold = node.attribute("bold").as_bool(false);
    font.italic = node.attribute("italic").as_bool(false);
    font.underline = node.attribute("underline").as_bool(false);
    // When several fonts are marked default, the last one wins.
    if (node.attribute("default").as_bool(false)) {
      layout.defaultFont = font.id;
    }
    layout.fonts.push_back(std::move(font));
  }

  std::unique_ptr<Control> BuildControl(const pugi::xml_node node, int depth, std::string& error) {
    // The depth is checked before the control is created, so the recursion stops at depth 65.
    if (depth > kMaxNesting) {
      error = Where(node.offset_debug()) + ": controls nested deeper than " + std::to_string(kMaxNesting) + " levels";
      return nullptr;
    }
    auto control = CreateControl(Wide(node.name()));
    if (!control) {
      error = Where(node.offset_debug()) + ": unknown control <" + node.name() + ">";
      return nullptr;
    }
    for (const pugi::xml_attribute attribute : node.attributes()) {
      const std::wstring name = Wide(attribute.name());
      const std::wstring value = Wide(attribute.value());
      // Every attribute is recorded before it is applied, so unknown and malformed ones are still
      // kept on the control.
      control->RecordLayoutAttribute(name, value);
      // A malformed value only logs a warning; the build goes on.
      if (control->SetAttribute(name, value) == AttributeResult::Malformed) {
        SDK_LOG_WARN("%s: attribute %s=\"%s\" of <%s> ignored", Where(node.offset_debug()).c_str(), attribute.name(),
                     attribute.value(), node.name());
      }
    }
    return AddChildren(node, std::move(control), depth, error);
  }

  std::unique_ptr<Control> AddChildren(const pugi::xml_node node, std::unique_ptr<Control> control, int depth,
                                       std::string& error) {
    // Null for a plain control, which fails only if an element child actually appears.
    auto* container = dynamic_cast<Container*>(control.get());
    for (const pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) {
        continue;
      }
      if (container == nullptr) {
        error = Where(child.offset_debug()) + ": <" + node.name() + "> cannot hold <" + child.name() + ">";
        return nullptr;
      }
      // On failure the error is already written; returning null lets the unique_ptrs destroy
      // everything built so far.
      auto built = BuildControl(child, depth + 1, error);
      if (!built) {
        return nullptr;
      }
      // A child is added only after its whole subtree has been built.
      container->Add(std::move(built));
    }
    return control;
  }

  std::string_view xml_;
  std::string_view name_;
};

}  // namespace

std::optional<Layout> LayoutBuilder::Build(std::string_view xml, std::string_view name, std::string& error) {
  // A fresh Builder for each call, so no state carries over between builds.
  return Builder(xml, name).Run(error);
}

}  // namespace orrin::kit
