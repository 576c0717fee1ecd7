// The layout pass gives every control its rectangle: fixed sizes, padding, child padding, insets,
// stretching, floating controls and hidden ones.

#include "KitFixtures.h"
#include "base/Text.h"

namespace orrin::kit::test {
namespace {

// One control and the rectangle it must hold after layout.
struct Expected {
  const wchar_t* control;
  RECT rect;
};

// The window element's size and the control tree to place in it, with the rectangles expected
// after layout.
struct LayoutCase {
  const char* name;
  const char* window;  // the Window element's size
  const char* body;    // the control tree
  std::vector<Expected> expected;
};

// Worked numbers for case one: the inset leaves x 10..190 and y 10..290. "a" takes 10..60, and
// after the child padding "b" starts at 70. "c" needs 30 plus 5 above and 5 below, so it sits at
// 255..285 (x 15..185), and "b" stretches to 240. Case two: 201 pixels remain after "a", and "b"
// takes 100 while the last, "c", takes 101. Case four: "f" keeps its pos despite the inset, and
// "g" starts at inset 20 plus padding 5. Case five: "cell" is at 40 + 10 inset + 10 padding =
// 60..109, and "cell2" at 109 + 10 = 119..168. Case six: "c" is left with zero height at 160.
const LayoutCase kCases[] = {
    {"vertical: fixed, stretching, padding, child padding and inset",
     "200,300",
     R"(<VerticalLayout inset="10,10,10,10" childpadding="10">
          <Control name="a" height="50"/>
          <Control name="b"/>
          <Control name="c" height="30" padding="5,5,5,5"/>
        </VerticalLayout>)",
     {{L"a", {10, 10, 190, 60}}, {L"b", {10, 70, 190, 240}}, {L"c", {15, 255, 185, 285}}}},
    {"horizontal: the last stretching control takes the remainder",
     "301,100",
     R"(<HorizontalLayout>
          <Control name="a" width="100" height="20"/>
          <Control name="b"/>
          <Control name="c"/>
        </HorizontalLayout>)",
     {{L"a", {0, 0, 100, 20}}, {L"b", {100, 0, 200, 100}}, {L"c", {200, 0, 301, 100}}}},
    {"hidden controls take no space",
     "100,100",
     R"(<VerticalLayout>
          <Control name="a" height="50" visible="false"/>
          <Control name="b"/>
        </VerticalLayout>)",
     {{L"b", {0, 0, 100, 100}}}},
    {"floating controls sit at their position, insets aside",
     "300,200",
     R"(<Container inset="20,20,20,20">
          <Control name="f" float="true" pos="10,20,60,50"/>
          <Control name="g" padding="5,5,0,0" width="40" height="10"/>
        </Container>)",
     {{L"f", {10, 20, 60, 50}}, {L"g", {25, 25, 65, 35}}}},
    {"nested rows in a column",
     "400,300",
     R"(<VerticalLayout>
          <HorizontalLayout name="row" height="40" childpadding="4">
            <Button name="left" width="100"/>
            <Button name="right"/>
          </HorizontalLayout>
          <VerticalLayout name="column" inset="0,10,0,0">
            <Label name="cell" width="49" height="49" padding="0,10,0,0"/>
            <Label name="cell2" width="49" height="49" padding="0,10,0,0"/>
          </VerticalLayout>
        </VerticalLayout>)",
     {{L"row", {0, 0, 400, 40}},
      {L"left", {0, 0, 100, 40}},
      {L"right", {104, 0, 400, 40}},
      {L"column", {0, 40, 400, 300}},
      {L"cell", {0, 60, 49, 109}},
      {L"cell2", {0, 119, 49, 168}}}},
    {"too much to fit runs past the end",
     "100,100",
     R"(<VerticalLayout>
          <Control name="a" height="80"/>
          <Control name="b" height="80"/>
          <Control name="c"/>
        </VerticalLayout>)",
     {{L"a", {0, 0, 100, 80}}, {L"b", {0, 80, 100, 160}}, {L"c", {0, 160, 100, 160}}}},
};

using LayoutPassTest = KitTest;

// Each case rewrites "case.xml", opens a window from it, pumps so the layout pass runs, and
// destroys the window before the next case.
TEST_F(LayoutPassTest, GivesEveryControlItsRectangle) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    AddLayout("case.xml", std::string("<Window size=\"") + c.window + "\">" + c.body + "</Window>");
    const auto opened = OpenWindow({.layout = L"case.xml"});
    ASSERT_NE(opened.window, nullptr) << LastWindowError();
    ASSERT_TRUE(driver_.PumpUntilIdle());
    for (const Expected& expected : c.expected) {
      SCOPED_TRACE(base::WideToUtf8(expected.control));
      const auto state = driver_.ReadControl(opened.window, expected.control);
      ASSERT_TRUE(state);
      EXPECT_EQ(state->rect, expected.rect);
    }
    DestroyWindow(opened.window);
  }
}

// A change made on the window thread is laid out again only at the next paint, so each check waits
// for the pump. Hiding "top" gives "rest" the full height.
TEST_F(LayoutPassTest, ChangesLayOutAgainAtTheNextPaint) {
  AddLayout("grow.xml", R"(<Window size="100,100"><VerticalLayout>
      <Control name="top" height="30"/><Control name="rest"/></VerticalLayout></Window>)");
  const auto opened = OpenWindow({.layout = L"grow.xml"});
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"rest")->rect, (RECT{0, 30, 100, 100}));

  ASSERT_TRUE(driver_.RunOnWindowThread(
      opened.window, [&] { GetWindowPaintManager(opened.window)->FindControl(L"top")->SetVisible(false); }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"rest")->rect, (RECT{0, 0, 100, 100}));

  // The move changes the height to 250, and "rest" follows.
  MoveWindow(opened.window, 0, 0, 100, 250, true);  // a size message lays out again
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"rest")->rect, (RECT{0, 0, 100, 250}));
}

// Without WS_VISIBLE, the window is never painted, so the control keeps an empty rectangle and
// gets no windowinit. SW_SHOWNA shows it without activating it, and after the pump both happen
// once.
TEST_F(LayoutPassTest, HiddenWindowsAreNotPaintedAndSoNotLaidOut) {
  AddLayout("plain.xml", R"(<Window size="80,60"><Control name="all"/></Window>)");
  const auto opened = OpenWindow({.layout = L"plain.xml"}, nullptr, WS_POPUP);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"all")->rect, RECT{});
  EXPECT_EQ(opened.log->Count(L"windowinit", L"all"), 0);
  ShowWindow(opened.window, SW_SHOWNA);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"all")->rect, (RECT{0, 0, 80, 60}));
  EXPECT_EQ(opened.log->Count(L"windowinit", L"all"), 1);
}

}  // namespace
}  // namespace orrin::kit::test
