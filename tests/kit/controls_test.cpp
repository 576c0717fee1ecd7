// Controls as a user meets them: text fields, options, buttons, notifications, focus, the caption
// band, progress bars, and the window-thread assertion.

#include <thread>

#include "KitFixtures.h"
#include "base/Text.h"
#include "kit/Container.h"
#include "kit/Option.h"
#include "kit/Progress.h"
#include "kit/RichEdit.h"

namespace orrin::kit::test {
namespace {

// The form every test in this fixture opens. The caption attribute makes the top 40 pixels the
// caption band. The password field is capped at 20 characters and keeps tabs, and the code field
// takes digits only. "wechat" and "alipay" share the group "pay", with "wechat" selected at the
// start. "cover" floats over the whole of "stack", so "under" can never be reached by a click. The
// progress bar starts at 50 of 0..200.
const char* const kForm = R"(<Window size="400,300" caption="0,0,0,40">
  <VerticalLayout name="root">
    <HorizontalLayout name="bar" height="40">
      <Label name="title" text="title"/>
      <Button name="close_btn" width="40"/>
    </HorizontalLayout>
    <RichEdit name="accEdit" height="30"/>
    <RichEdit name="pswEdit" height="30" password="true" maxchar="20" wanttab="true"/>
    <RichEdit name="codeEdit" height="30" numberonly="true"/>
    <HorizontalLayout name="options" height="30">
      <Option name="ck_sel_protocol"/>
      <Option name="wechat" group="pay" selected="true"/>
      <Option name="alipay" group="pay"/>
    </HorizontalLayout>
    <HorizontalLayout name="buttons" height="40">
      <Button name="ConfirmLogin" text="OK"/>
      <Button name="disabled_btn" enabled="false"/>
      <Button name="hidden_btn" visible="false"/>
      <Text name="link" text="link"/>
    </HorizontalLayout>
    <Container name="stack" height="40">
      <Button name="under"/>
      <Label name="cover" float="true" pos="0,0,400,40"/>
    </Container>
    <Progress name="bar_progress" height="10" min="0" max="200" value="50" foreimage="fg.png"/>
  </VerticalLayout>
</Window>)";

// Each test gets a freshly opened form window, driven through `driver_` and inspected either
// through the driver or directly through the window's paint manager.
class ControlsTest : public KitTest {
 protected:
  // The layout and the foreground image "fg.png" it names are written to the skin directory before
  // the window opens. The 400x10 image matches the bar's width. Pumping until idle afterwards lets
  // layout and the init notifications run before any test reads a control.
  ControlsTest() {
    AddLayout("form.xml", kForm);
    orrin::test::WriteFile(skinDir_.File("fg.png"), PngBytes(400, 10));
    opened_ = OpenWindow({.className = L"form", .layout = L"form.xml"});
    EXPECT_NE(opened_.window, nullptr) << LastWindowError();
    EXPECT_TRUE(driver_.PumpUntilIdle());
  }

  // A control the driver cannot read comes back as a default-constructed state, so a missing
  // control fails the comparisons instead of dereferencing an empty optional.
  ControlState Read(std::wstring_view name) {
    return driver_.ReadControl(opened_.window, name).value_or(ControlState{});
  }
  // Direct access to the controls, used from the test thread, which is the thread that opened the
  // window.
  PaintManager& Manager() { return *GetWindowPaintManager(opened_.window); }

  OpenedWindow opened_;
};

// Typed input is cut at the field's limit: 23 characters into a 20-character field keep the first
// 20, shown as 20 asterisks. SetText is not cut, so 24 characters stay. After SetLimitText(6),
// typing 7 digits keeps "123456". Two backspaces then leave "1234", and the "9" makes "12349".
TEST_F(ControlsTest, TypingStopsAtTheLimitWhileSetTextDoesNot) {
  ASSERT_TRUE(driver_.Type(opened_.window, L"pswEdit", L"abcdefghij0123456789XYZ"));
  EXPECT_EQ(Read(L"pswEdit").text, L"abcdefghij0123456789");
  EXPECT_EQ(Read(L"pswEdit").displayText, std::wstring(20, L'*'));

  auto& field = Manager().RequireControl<RichEdit>(L"pswEdit");
  field.SetText(L"123456789012345678901234");
  EXPECT_EQ(field.GetText().size(), 24u) << "programmatic text is not cut";
  field.SetLimitText(6);
  field.SetText(L"");
  ASSERT_TRUE(driver_.Type(opened_.window, L"pswEdit", L"1234567"));
  EXPECT_EQ(Read(L"pswEdit").text, L"123456");
  ASSERT_TRUE(driver_.Type(opened_.window, L"pswEdit", L"\b\b9"));
  EXPECT_EQ(Read(L"pswEdit").text, L"12349") << "backspace removes the last character";
}

// "accEdit" sets no maxchar, so its limit reads back as RichEdit::kDefaultLimit and all 25 typed
// characters are kept.
TEST_F(ControlsTest, AnUnlimitedFieldTakesLongText) {
  const std::wstring longText(25, L'a');
  ASSERT_TRUE(driver_.Type(opened_.window, L"accEdit", longText));
  EXPECT_EQ(Read(L"accEdit").text, longText);
  EXPECT_EQ(Read(L"accEdit").limit, RichEdit::kDefaultLimit);
}

// "accEdit" does not want tabs, so the first tab moves the focus on after "ab", and the rest,
// including the second tab, lands in "pswEdit". Once "pswEdit" stops wanting tabs, its tab moves
// the focus to "codeEdit". There the "x" of "7x" is refused because the field is number-only.
TEST_F(ControlsTest, TabMovesTheFocusUnlessTheFieldWantsIt) {
  ASSERT_TRUE(driver_.Type(opened_.window, L"accEdit", L"ab\tcd\tef"));
  EXPECT_EQ(Read(L"accEdit").text, L"ab");
  EXPECT_EQ(Read(L"pswEdit").text, L"cd\tef") << "the password field keeps tabs";
  EXPECT_TRUE(Read(L"pswEdit").focused);

  Manager().RequireControl<RichEdit>(L"pswEdit").SetWantTab(false);
  ASSERT_TRUE(driver_.Type(opened_.window, L"pswEdit", L"\t7x"));
  EXPECT_EQ(Read(L"codeEdit").text, L"7") << "a number-only field refuses letters";
}

// The expected counts show one "textchanged" per typed character ("x" and "y" give 2). The
// carriage return sends "return" without a further "textchanged", and the field takes the focus
// once.
TEST_F(ControlsTest, TypingNotifiesAndEnterSendsReturn) {
  ASSERT_TRUE(driver_.Type(opened_.window, L"accEdit", L"xy\r"));
  EXPECT_EQ(opened_.log->Count(L"textchanged", L"accEdit"), 2);
  EXPECT_EQ(opened_.log->Count(L"return", L"accEdit"), 1);
  EXPECT_EQ(opened_.log->Count(L"setfocus", L"accEdit"), 1);
}

// The hint text shows only while the field is empty and is never reported as its text. The default
// character format set here reads back unchanged. Typing one character hides the hint.
TEST_F(ControlsTest, HintShowsWhileEmptyAndDefaultFormatIsKept) {
  auto& field = Manager().RequireControl<RichEdit>(L"accEdit");
  field.SetHintText(L"账号为6到20位，数字+字母组合");
  field.SetDefaultCharFormat(CharFormat{.backColor = 0xFFFFFF});
  EXPECT_TRUE(Read(L"accEdit").hintShown);
  EXPECT_EQ(Read(L"accEdit").text, L"") << "the hint is not the text";
  EXPECT_EQ(Read(L"accEdit").charFormat, CharFormat{.backColor = 0xFFFFFF});
  ASSERT_TRUE(driver_.Type(opened_.window, L"accEdit", L"a"));
  EXPECT_FALSE(Read(L"accEdit").hintShown);
}

// A click goes through only where a user could click. Each entry in the table must fail with an
// error containing its reason and must log no click. The last entry names a control that does not
// exist.
TEST_F(ControlsTest, ClickSendsClickWithTheSenderNameOnlyWhereAUserCouldClick) {
  ASSERT_TRUE(driver_.Click(opened_.window, L"ConfirmLogin"));
  EXPECT_EQ(opened_.log->Count(L"click", L"ConfirmLogin"), 1);

  struct Refusal {
    const wchar_t* control;
    const char* reason;
  };
  const Refusal refusals[] = {
      {L"disabled_btn", "disabled"},
      {L"hidden_btn", "hidden"},
      {L"under", "covered by Label \"cover\""},
      {L"title", "does not respond to clicks"},
      {L"nothing", "no control"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(base::WideToUtf8(r.control));
    const auto result = driver_.Click(opened_.window, r.control);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(r.reason), std::string::npos) << result.error;
    EXPECT_EQ(opened_.log->Count(L"click", r.control), 0);
  }

  // Hiding the parent row hides "ConfirmLogin" too, so the click that just succeeded is now
  // refused as hidden.
  Manager().FindControl(L"buttons")->SetVisible(false);
  EXPECT_NE(driver_.Click(opened_.window, L"ConfirmLogin").error.find("hidden"), std::string::npos)
      << "a control in a hidden container is hidden";
}

// An option without a group toggles on every click, and each click gives one "click" and one
// "selectchanged". Inside a group, selecting "alipay" clears "wechat", and clicking the selected
// member again keeps it selected.
TEST_F(ControlsTest, OptionsToggleOrSelectWithinTheirGroup) {
  ASSERT_TRUE(driver_.Click(opened_.window, L"ck_sel_protocol"));
  EXPECT_EQ(Read(L"ck_sel_protocol").selected, true);
  ASSERT_TRUE(driver_.Click(opened_.window, L"ck_sel_protocol"));
  EXPECT_EQ(Read(L"ck_sel_protocol").selected, false);
  EXPECT_EQ(opened_.log->Count(L"click", L"ck_sel_protocol"), 2);
  EXPECT_EQ(opened_.log->Count(L"selectchanged", L"ck_sel_protocol"), 2);

  EXPECT_EQ(Read(L"wechat").selected, true);
  ASSERT_TRUE(driver_.Click(opened_.window, L"alipay"));
  EXPECT_EQ(Read(L"alipay").selected, true);
  EXPECT_EQ(Read(L"wechat").selected, false);
  ASSERT_TRUE(driver_.Click(opened_.window, L"alipay"));
  EXPECT_EQ(Read(L"alipay").selected, true) << "a group option stays selected";

  // The second argument asks for no notification, so the "selectchanged" count stays at 2.
  Manager().RequireControl<Option>(L"ck_sel_protocol").SetSelected(true, false);
  EXPECT_EQ(opened_.log->Count(L"selectchanged", L"ck_sel_protocol"), 2) << "a silent change";
}

// The log records creation, init and windowinit in that order. A repaint and a resize afterwards
// must not send windowinit to "root" again.
TEST_F(ControlsTest, WindowInitComesOnceAfterTheLayout) {
  EXPECT_EQ(opened_.log->order, (std::vector<std::string>{"created", "init", "windowinit"}));
  InvalidateRect(opened_.window, nullptr, false);
  MoveWindow(opened_.window, 0, 0, 500, 300, true);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(opened_.log->Count(L"windowinit", L"root"), 1);
}

// The window is moved to a known spot first. Each drag moves the pointer by (5, 7) from the given
// client point, and the window must shift left by 5 only where the band drags. (10, 10) is on the
// title label, (380, 10) is on the 40-pixel-wide close button at the right end of the band, and
// (10, 60) is in "accEdit" below the band.
TEST_F(ControlsTest, TheCaptionBandDragsTheWindowExceptOnItsOwnControls) {
  MoveWindow(opened_.window, 100, 100, 400, 300, true);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  struct Case {
    const char* where;
    POINT at;
    bool drags;
  };
  const Case cases[] = {
      {"on a label in the band", {10, 10}, true},
      {"on a button in the band", {380, 10}, false},
      {"below the band", {10, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    RECT before{};
    GetWindowRect(opened_.window, &before);
    EXPECT_EQ(static_cast<bool>(driver_.Drag(opened_.window, c.at, 5, 7)), c.drags);
    RECT after{};
    GetWindowRect(opened_.window, &after);
    EXPECT_EQ(after.left - before.left, c.drags ? 5 : 0);
  }

  // A bottom of 9999 stretches the band over the whole window. A right of 0 still covers the full
  // width here, as it does in the form's own caption, which reaches (380, 10).
  Manager().SetCaptionRect(RECT{0, 0, 0, 9999});
  // (200, 50) falls in "accEdit", at 40..70. At (300, 170), the buttons row spans 160..200, and
  // with "hidden_btn" taking no space its three visible children split the 400 pixels, so x 300 is
  // on the Text "link".
  EXPECT_TRUE(driver_.Drag(opened_.window, POINT{200, 290}, 1, 1)) << "the whole window";
  EXPECT_FALSE(driver_.Drag(opened_.window, POINT{200, 50}, 1, 1)) << "but not on a text field";
  EXPECT_FALSE(driver_.Drag(opened_.window, POINT{300, 170}, 1, 1)) << "nor on a text";
}

// The filled width is the value's share of the range times the bar width: 50/200 of 400 is 100. A
// value of 500 is clamped to the maximum of 200, so the filled rectangle becomes the whole
// control. Only after the next paint is "fg.png" in the image cache.
TEST_F(ControlsTest, ProgressFillsItsShareAndDrawsTheForeImage) {
  auto& progress = Manager().RequireControl<Progress>(L"bar_progress");
  EXPECT_EQ(Width(progress.FilledRect()), 100) << "50 of 200 on 400 pixels";
  progress.SetValue(500);
  EXPECT_EQ(progress.GetValue(), 200);
  EXPECT_EQ(progress.FilledRect(), progress.GetPos());
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_NE(Manager().FindCachedImage(L"fg.png"), nullptr);
}

// The click handler removes every child of "buttons", including the button whose click it is
// handling. The test checks that the click still returns, is counted once, and that the button can
// no longer be read.
TEST_F(ControlsTest, RemovingTheClickedControlFromItsOwnClickIsSafe) {
  // A window whose click handler clears the row of the clicked button.
  struct Clearing final : WindowImplBase {
    std::wstring GetWindowClassName() const override { return L"clearing"; }
    std::wstring GetSkinFile() override { return L"form.xml"; }
    void Notify(Notification& n) override {
      if (n.sType == kNotifyClick) {
        GetPaintManager().FindControl<Container>(L"buttons")->RemoveAll();
        ++clicks;
      }
    }
    int clicks = 0;
  } clearing;
  // WS_VISIBLE is given because hidden windows are not laid out, and a control without a rectangle
  // could not be clicked.
  const HWND window = clearing.Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.PumpUntilIdle());
  ASSERT_TRUE(driver_.Click(window, L"ConfirmLogin"));
  EXPECT_EQ(clearing.clicks, 1);
  EXPECT_EQ(driver_.ReadControl(window, L"ConfirmLogin"), std::nullopt);
  // The window is destroyed here because its implementation object lives on this stack frame.
  DestroyWindow(window);
}

// Font 0 is 12 pixels and the default, and font 7 is 20 pixels and bold. The expected sizes work
// out as follows. Index -1 measures with the default, so "ab" is 12x12, or 6 pixels a character.
// Font 7 gives 8 characters in 160x20, or 20 pixels each. The unknown index 3 falls back to the
// default, so "x" is 6x12, and no font info exists for it. ScaleByDpi is expected to leave 20
// unchanged.
TEST_F(ControlsTest, MeasuringTextUsesTheWindowFonts) {
  AddLayout("fonts.xml", R"(<Window size="10,10"><Font id="0" size="12" default="true"/>
      <Font id="7" size="20" bold="true"/><Control/></Window>)");
  const auto fonts = OpenWindow({.layout = L"fonts.xml"});
  auto& manager = *GetWindowPaintManager(fonts.window);
  EXPECT_EQ(manager.MeasureText(L"ab", -1), (SIZE{12, 12}));
  EXPECT_EQ(manager.MeasureText(L"请阅读并购选协议", 7), (SIZE{160, 20}));
  EXPECT_EQ(manager.MeasureText(L"x", 3), (SIZE{6, 12})) << "an unknown index measures with the default";
  EXPECT_EQ(manager.GetFontInfo(3), nullptr);
  EXPECT_TRUE(manager.GetFontInfo(7)->bold);
  EXPECT_EQ(manager.ScaleByDpi(20), 20);
}

using ControlsDeathTest = ControlsTest;

// Setting text on a control from a thread other than the one owning its window must end the
// process with a message containing "off its window thread".
TEST_F(ControlsDeathTest, TouchingControlsOffTheWindowThreadStopsTheProcess) {
  // The "threadsafe" style runs the death statement in a freshly started copy of the test binary,
  // which is what googletest advises when threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Control* title = Manager().FindControl(L"title");
        std::thread other([title] { title->SetText(L"from elsewhere"); });
        other.join();
      },
      "off its window thread");
}

}  // namespace
}  // namespace orrin::kit::test
