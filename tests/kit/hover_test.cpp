// The pointer over a window: the control under it is hot (a button shows its hot image and text
// colour) and its tooltip is shown; leaving it, or the window, ends both.

#include "KitFixtures.h"
#include "base/Text.h"
#include "kit/Container.h"

namespace orrin::kit::test {
namespace {

const char* const kHoverForm = R"(<Window size="300,200">
  <VerticalLayout name="root">
    <Button name="ok" height="40" normalimage="normal.png" hotimage="hot.png" textcolor="#FF000000"
            hottextcolor="#FF2F7BF5" tooltip="登录"/>
    <Button name="off" height="40" enabled="false" normalimage="normal.png" hotimage="hot.png" tooltip="不可用"/>
    <Label name="note" height="40" text="note" tooltip="说明"/>
    <Container name="box" height="40">
      <Button name="inner" hotimage="hot.png"/>
    </Container>
  </VerticalLayout>
</Window>)";

class HoverTest : public KitTest {
 protected:
  HoverTest() {
    AddLayout("hover.xml", kHoverForm);
    orrin::test::WriteFile(skinDir_.File("normal.png"), PngBytes(10, 10));
    orrin::test::WriteFile(skinDir_.File("hot.png"), PngBytes(10, 10));
    opened_ = OpenWindow({.className = L"hover", .layout = L"hover.xml"});
    EXPECT_NE(opened_.window, nullptr) << LastWindowError();
    EXPECT_TRUE(driver_.PumpUntilIdle());
  }

  ControlState Read(std::wstring_view name) {
    return driver_.ReadControl(opened_.window, name).value_or(ControlState{});
  }

  OpenedWindow opened_;
};

TEST_F(HoverTest, TheControlUnderThePointerIsHotAndShowsItsTooltip) {
  struct Step {
    const wchar_t* onto;  // empty: out of the window
    bool okHot;
    const wchar_t* tooltip;
  };
  const Step steps[] = {
      {L"ok", true, L"登录"}, {L"note", false, L"说明"},
      {L"off", false, L""},  // a disabled control is not hot and shows no tooltip
      {L"ok", true, L"登录"}, {L"", false, L""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(base::WideToUtf8(step.onto));
    ASSERT_TRUE(driver_.Hover(opened_.window, step.onto));
    const ControlState ok = Read(L"ok");
    EXPECT_EQ(ok.hot, step.okHot);
    EXPECT_EQ(ok.stateImage, step.okHot ? L"hot.png" : L"normal.png");
    EXPECT_EQ(ok.toolTip, L"登录");
    EXPECT_EQ(driver_.ShownToolTip(opened_.window), step.tooltip);
  }
  EXPECT_FALSE(Read(L"off").hot);
  EXPECT_EQ(Read(L"off").stateImage, L"normal.png");
}

TEST_F(HoverTest, AHotControlThatLeavesTheTreeIsForgotten) {
  ASSERT_TRUE(driver_.Hover(opened_.window, L"inner"));
  EXPECT_TRUE(Read(L"inner").hot);
  ASSERT_TRUE(driver_.RunOnWindowThread(opened_.window, [window = opened_.window] {
    PaintManager* manager = GetWindowPaintManager(window);
    auto* box = manager->FindControl<Container>(L"box");
    ASSERT_TRUE(box->Remove(manager->FindControl(L"inner")));
  }));
  // Moving on touches only controls still in the window.
  ASSERT_TRUE(driver_.Hover(opened_.window, L"ok"));
  EXPECT_TRUE(Read(L"ok").hot);
  EXPECT_EQ(driver_.ShownToolTip(opened_.window), L"登录");
}

}  // namespace
}  // namespace orrin::kit::test
