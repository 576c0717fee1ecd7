// Layout files of the skin package ("login_normal.xml" and the others in "GameSdk.ui"), as the
// window kit builds a control tree from them and lays it out. A layout either builds or fails with
// a reason; a tree that builds can be laid out, searched and walked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "kit/Control.h"
#include "kit/LayoutBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<orrin::kit::Layout> layout = orrin::kit::LayoutBuilder::Build(xml, "fuzz.xml", error);
  if (!layout) {
    ORRIN_FUZZ_CHECK(!error.empty());
    return 0;
  }
  if (layout->root) {
    orrin::kit::Control& root = *layout->root;
    root.SetPos(orrin::kit::RECT{0, 0, 400, 300});
    (void)root.FindByName(L"closebtn");
    (void)root.FindAt(orrin::kit::POINT{200, 150});
    size_t controls = 0;
    root.ForEach([&controls](orrin::kit::Control&) { ++controls; });
    ORRIN_FUZZ_CHECK(controls >= 1);
  }
  return 0;
}
