// The error tip: one tip per control within its second, moving to another control, and its size
// and place from "tooltip.xml".

#include "FrameworkFixture.h"
#include "kit/Backend.h"
#include "kit/HeadlessBackend.h"

namespace orrin::ui::test {
namespace {

// Without a host the login window (301 x 201) is centred on the 1920 x 1080 screen at 809, 439.
constexpr POINT kLogin{809, 439};
// accEdit is at 20, 20, 220, 50 and pswEdit at 20, 61, 220, 91 in the login window. The test tip
// layout has the insets 10, 6, 12, 8 and a 14-pixel font, in which "tip 1" is 5 x 7 pixels wide.
constexpr int kTipWidth = 5 * 7 + 10 + 12;
constexpr int kTipHeight = 6 + 20 + 8;
constexpr RECT kTipAtAccount{kLogin.x + 20 + 38, kLogin.y + 35 - kTipHeight / 2, kLogin.x + 20 + 38 + kTipWidth,
                             kLogin.y + 35 - kTipHeight / 2 + kTipHeight};
constexpr RECT kTipAtPassword{kTipAtAccount.left, kLogin.y + 76 - kTipHeight / 2, kTipAtAccount.right,
                              kLogin.y + 76 - kTipHeight / 2 + kTipHeight};

// Puts the display back to 96 DPI however a case ends.
struct DpiGuard {
  HeadlessBackend& backend;
  ~DpiGuard() { backend.SetDpi(96); }
};

struct TipState {
  bool visible = false;
  RECT rect{};
  std::wstring text;
};

class TooltipFlowTest : public FrameworkTest {
 protected:
  void Open() {
    flow_ = std::make_unique<Flow>(nullptr, WndKind::NormalLogin);
    login_ = driver_.WaitForWindow(L"login_normal");
    ASSERT_NE(login_, nullptr);
    tip_ = TipOf(login_);
    ASSERT_NE(tip_, nullptr);
  }

  void Close() {
    PostMessageW(driver_.FindWindow(L"Brumvel"), WM_CLOSE, 0, 0);
    ASSERT_TRUE(flow_->Join());
  }

  TipState Tip() {
    TipState state;
    const auto info = driver_.ReadWindow(tip_);
    if (info) {
      state.visible = info->visible;
      state.rect = info->rect;
    }
    if (const auto label = driver_.ReadControl(tip_, L"label_tip")) {
      state.text = label->text;
    }
    return state;
  }

  std::unique_ptr<Flow> flow_;
  HWND login_ = nullptr;
  HWND tip_ = nullptr;
};

TEST_F(TooltipFlowTest, RepeatedRefusalsAtOneControlWithinItsSecondShowOneTip) {
  Open();
  ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));  // "tip 1"
  ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));  // "tip 2", while "tip 1" is pending: ignored
  EXPECT_FALSE(Tip().visible);
  ASSERT_TRUE(driver_.AdvanceClock(10ms));  // the next timer tick
  TipState shown = Tip();
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.text, L"tip 1");
  EXPECT_EQ(shown.rect, kTipAtAccount);

  ASSERT_TRUE(driver_.AdvanceClock(490ms));
  ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));  // "tip 3", at the control shown: ignored
  ASSERT_TRUE(driver_.AdvanceClock(509ms));
  EXPECT_TRUE(Tip().visible);
  EXPECT_EQ(Tip().text, L"tip 1");
  ASSERT_TRUE(driver_.AdvanceClock(1ms));  // one second after it appeared
  EXPECT_FALSE(Tip().visible);

  ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));  // "tip 4": the control is free again
  ASSERT_TRUE(driver_.AdvanceClock(10ms));
  EXPECT_TRUE(Tip().visible);
  EXPECT_EQ(Tip().text, L"tip 4");
  Close();
}

TEST_F(TooltipFlowTest, ARefusalAtAnotherControlMovesTheTipThere) {
  Open();
  ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));  // "tip 1" at accEdit
  ASSERT_TRUE(driver_.AdvanceClock(200ms));
  EXPECT_EQ(Tip().rect, kTipAtAccount);
  ASSERT_TRUE(driver_.Click(login_, L"other_btn"));  // "tip 2" at pswEdit
  ASSERT_TRUE(driver_.AdvanceClock(10ms));
  const TipState moved = Tip();
  EXPECT_TRUE(moved.visible);
  EXPECT_EQ(moved.text, L"tip 2");
  EXPECT_EQ(moved.rect, kTipAtPassword);
  ASSERT_TRUE(driver_.AdvanceClock(999ms));  // the second starts again at the move
  EXPECT_TRUE(Tip().visible);
  ASSERT_TRUE(driver_.AdvanceClock(1ms));
  EXPECT_FALSE(Tip().visible);
  Close();
}

TEST_F(TooltipFlowTest, TheTipIsSizedByItsTextTheInsetsAndTheDisplay) {
  auto* headless = dynamic_cast<HeadlessBackend*>(&ActiveBackend());
  ASSERT_NE(headless, nullptr);
  const DpiGuard guard{*headless};
  struct Case {
    const char* name;
    const char* labelFont;  // the label's font index in tooltip.xml
    int dpi;
    SIZE expected;
  };
  const Case cases[] = {
      {"text measured in the label's font", "0", 96, {kTipWidth, kTipHeight}},
      {"one line scaled to the display", "0", 144, {kTipWidth, 6 + 30 + 8}},
      {"label font missing: 100 pixels", "3", 96, {100 + 10 + 12, kTipHeight}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSkinFile("tooltip.xml", std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Window>
  <Font id="0" name="Test Sans" size="14" default="true"/>
  <Container name="tip_container" inset="10,6,12,8"><Label name="label_tip" font=")") +
                                     c.labelFont + R"("/></Container>
</Window>)");
    headless->SetDpi(c.dpi);
    Open();
    ASSERT_TRUE(driver_.Click(login_, L"ConfirmLogin"));
    ASSERT_TRUE(driver_.AdvanceClock(10ms));
    const RECT rect = Tip().rect;
    EXPECT_EQ((SIZE{Width(rect), Height(rect)}), c.expected);
    EXPECT_EQ(rect.left, kTipAtAccount.left);
    EXPECT_EQ(rect.top, kLogin.y + 35 - c.expected.cy / 2);
    Close();
    ASSERT_TRUE(driver_.PumpUntilIdle());
  }
}

}  // namespace
}  // namespace orrin::ui::test
