// The real skin: every window's layout holds the controls the window looks up, of the kind the
// window uses them as, where a user can reach them; every attribute is one the kit understands and
// every image it names is there. All of it the same from the skin folder and from the built
// "GameSdk.ui".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "kit/Browser.h"
#include "kit/Button.h"
#include "kit/Container.h"
#include "kit/ImageDescription.h"
#include "kit/Label.h"
#include "kit/MessageApi.h"
#include "kit/Option.h"
#include "kit/RichEdit.h"
#include "kit/SkinPackage.h"
#include "kit/SkinResources.h"
#include "kit/WindowApi.h"
#include "kit/WindowImplBase.h"

namespace orrin::ui::test {
namespace {

using namespace kit;

// How a window uses a control, which decides the control type it needs.
enum class Role {
  Field,      // a text field (rich edit)
  Check,      // a check box (option)
  Clickable,  // a button: its "click" is handled
  Text,       // a label whose text or colour is set
  Group,      // a container shown and hidden as a whole, or filled with cells
  Browser,    // the web page
  Any,        // any control (an image holder, a marker)
};

// One control a layout must hold: the name the window looks it up by, and the role that HasRole
// turns into the control type it must have.
struct Required {
  const wchar_t* name;
  Role role;
};

// What one layout file must provide. An entry with no controls still has its file opened, so it
// must at least load and lay out, and the attribute test walks its controls too.
struct LayoutNeeds {
  const char* file;
  std::vector<Required> controls;
  // Each index listed here must resolve through GetFontInfo once the layout is loaded; in
  // Layouts() only the calendar lists one.
  std::vector<int> fonts = {};  // font indices the window uses in code
};

// The controls shared by login_normal.xml and download_login.xml; the download layout passes its
// extra buttons in `extra`, so one list serves both.
std::vector<Required> LoginControls(std::vector<Required> extra = {}) {
  std::vector<Required> controls{
      {L"ck_sel_protocol", Role::Check},      {L"accEdit", Role::Field},         {L"pswEdit", Role::Field},
      {L"ConfirmLogin", Role::Clickable},     {L"close_btn", Role::Clickable},   {L"ImmRegister", Role::Clickable},
      {L"PHlogin", Role::Clickable},          {L"WXlogin", Role::Clickable},     {L"QQlogin", Role::Clickable},
      {L"Register", Role::Clickable},         {L"LoginPolicy", Role::Clickable}, {L"PrivacyPolicy", Role::Clickable},
      {L"ServiceAgreement", Role::Clickable}, {L"forgetPSW", Role::Clickable},
  };
  // The extra names follow the shared ones; a name given twice would just be checked twice.
  controls.insert(controls.end(), extra.begin(), extra.end());
  return controls;
}

// login_qq.xml and login_wx.xml need the same five controls, so both entries take this list.
std::vector<Required> WebControls() {
  return {{L"browser", Role::Browser},
          {L"browser_container", Role::Group},
          {L"loading_label", Role::Text},
          {L"return_btn", Role::Clickable},
          {L"close_btn", Role::Clickable}};
}

// The calendar needs a title label, a weekday row of any type, two buttons and seven day columns,
// giving eleven controls in all.
std::vector<Required> CalendarControls() {
  std::vector<Required> controls{{L"Year_Month", Role::Text},
                                 {L"WeekDay", Role::Any},
                                 {L"OK_btn", Role::Clickable},
                                 {L"close_btn", Role::Clickable}};
  // The columns must be containers (Role::Group) because the window fills them with cells.
  static const wchar_t* const kColumns[] = {L"Week0Day", L"Week1Day", L"Week2Day", L"Week3Day",
                                            L"Week4Day", L"Week5Day", L"Week6Day"};
  for (const wchar_t* column : kColumns) {
    controls.push_back({column, Role::Group});
  }
  return controls;
}

// One entry per layout: the seventeen windows (both anti-addiction kinds share one layout), the
// tooltip and the background window.
const std::vector<LayoutNeeds>& Layouts() {
  // A function-local static, built once on first use and shared by both parameterised tests and
  // both sources; the count of nineteen entries matches the comment above.
  static const std::vector<LayoutNeeds> layouts{
      {"login_normal.xml", LoginControls()},
      {"ImmRegister.xml",
       {{L"ck_sel_protocol", Role::Check},
        {L"accEdit", Role::Field},
        {L"pswEdit", Role::Field},
        {L"pswConfirmEdit", Role::Field},
        {L"close_btn", Role::Clickable},
        {L"ConfirmRegister", Role::Clickable},
        {L"RegisterPolicy", Role::Clickable},
        {L"PrivacyPolicy", Role::Clickable},
        {L"ServiceAgreement", Role::Clickable}}},
      {"login_qq.xml", WebControls()},
      {"login_wx.xml", WebControls()},
      {"login_phone.xml",
       {{L"PhoneEdit", Role::Field},
        {L"SmsCodeEdit", Role::Field},
        {L"GetSmsCode", Role::Clickable},
        {L"GetSmsCodeTime", Role::Text},
        {L"ConfirmLogin", Role::Clickable},
        {L"SendSmsCode", Role::Clickable},
        {L"VerifyCode_group", Role::Group},
        {L"VerifyCodePng", Role::Any},
        {L"ChangeVerifyCode", Role::Clickable},
        {L"OtherLoginMethod_text", Role::Any},
        {L"OtherLoginMethod_group", Role::Any},
        {L"return_btn", Role::Clickable},
        {L"close_btn", Role::Clickable},
        {L"QQlogin", Role::Clickable},
        {L"WXlogin", Role::Clickable},
        {L"Register", Role::Clickable}}},
      {"RealAuthentication.xml",
       {{L"NameEdit", Role::Field},
        {L"IDCardEdit", Role::Field},
        {L"close_btn", Role::Clickable},
        {L"return_btn", Role::Clickable},
        {L"Confirm_btn", Role::Clickable}}},
      {"login_AntiAddiction.xml",
       {{L"can_not_play", Role::Any},
        {L"not_play_time", Role::Any},
        {L"pay_tips", Role::Any},
        {L"close_btn", Role::Clickable},
        {L"Confirm_btn", Role::Clickable}}},
      {"AccountSetting.xml",
       {{L"calender_btn", Role::Clickable},
        {L"close_btn", Role::Clickable},
        {L"bind_email_btn", Role::Clickable},
        {L"wechat_btn", Role::Clickable},
        {L"qq_btn", Role::Clickable},
        {L"phone_btn", Role::Clickable},
        {L"del_acc_btn", Role::Clickable},
        {L"change_psw_btn", Role::Clickable},
        {L"logout_btn", Role::Clickable},
        {L"bind_acc_btn", Role::Clickable},
        {L"email_bind_group", Role::Any},
        {L"email_text", Role::Text},
        {L"acc_text", Role::Text}}},
      {"Bind_email.xml",
       {{L"InputEmail", Role::Any},
        {L"InputEmailCode", Role::Any},
        {L"BindSucceed", Role::Any},
        {L"GetCodeRepet", Role::Clickable},
        {L"emailEdit", Role::Field},
        {L"verifyCodeEdit", Role::Field},
        {L"send_email_text", Role::Text},
        {L"Acc_text", Role::Text},
        {L"close_btn", Role::Clickable},
        {L"NextStep", Role::Clickable},
        {L"NextStep1", Role::Clickable},
        {L"return_btn", Role::Clickable},
        {L"Comfirm_btn", Role::Clickable}}},
      {"change_password.xml",
       {{L"ShowOldPsw", Role::Clickable},
        {L"oldPswEditLock", Role::Field},
        {L"oldPswEditUnLock", Role::Field},
        {L"ShowNewPsw1", Role::Clickable},
        {L"newPswEditLock1", Role::Field},
        {L"newPswEditUnLock1", Role::Field},
        {L"ShowNewPsw2", Role::Clickable},
        {L"newPswEditLock2", Role::Field},
        {L"newPswEditUnLock2", Role::Field},
        {L"acc_text", Role::Text},
        {L"changePsw_btn", Role::Clickable},
        {L"close_btn", Role::Clickable},
        {L"forgetPSW", Role::Clickable}}},
      {"delete_account.xml",
       {{L"confirm_delete", Role::Any},
        {L"verify_delete", Role::Any},
        {L"input_edit", Role::Field},
        {L"close_btn", Role::Clickable},
        {L"not_delete", Role::Clickable},
        {L"delete_btn", Role::Clickable},
        {L"next_step", Role::Clickable},
        {L"delete_confirm_text", Role::Text},
        {L"delete_tips_text1", Role::Text}}},
      {"deleted_timer.xml",
       {{L"hours", Role::Text},
        {L"minute", Role::Text},
        {L"seconds", Role::Text},
        {L"delete_timer", Role::Any},
        {L"delete_complete", Role::Any},
        {L"close_btn", Role::Clickable},
        {L"Cancel_delete", Role::Clickable},
        {L"confirm_btn", Role::Clickable}}},
      {"forgot_password.xml",
       {{L"emailEdit", Role::Field},
        {L"forgot_text", Role::Text},
        {L"reset_psw", Role::Text},
        {L"eMail", Role::Any},
        {L"NextStep", Role::Clickable},
        {L"GetCodeRepet", Role::Clickable},
        {L"reset_psw_group", Role::Any},
        {L"ShowPsw", Role::Clickable},
        {L"ShowPsw1", Role::Clickable},
        {L"ChangePsw_btn", Role::Clickable},
        {L"newPswEditLock", Role::Field},
        {L"newPswEditUnLock", Role::Field},
        {L"newPswEditLock1", Role::Field},
        {L"newPswEditUnLock1", Role::Field},
        {L"return_btn", Role::Clickable},
        {L"close_btn", Role::Clickable}}},
      {"Calendar.xml", CalendarControls(), {7}},
      {"PayDlg.xml",
       {{L"PayDlg_Normal", Role::Any},
        {L"PayDlg_Error", Role::Any},
        {L"ErrorText", Role::Text},
        {L"game_acc_value", Role::Text},
        {L"product_type_value", Role::Text},
        {L"pay_price_value", Role::Text},
        {L"wechatpay_btn", Role::Clickable},
        {L"alipay_btn", Role::Clickable},
        {L"QRCode", Role::Any},
        {L"ScanPayExplain", Role::Text},
        {L"pay_title", Role::Text},
        {L"close_btn", Role::Clickable}}},
      {"download_login.xml",
       LoginControls({{L"min_btn", Role::Clickable}, {L"HomeBtn", Role::Clickable}, {L"ServiceBtn", Role::Clickable}})},
      {"download_progress.xml",
       {{L"download_bar", Role::Any},
        {L"progress_text", Role::Text},
        {L"speed_text", Role::Text},
        {L"close_btn", Role::Clickable},
        {L"min_btn", Role::Clickable},
        {L"HomeBtn", Role::Clickable},
        {L"ServiceBtn", Role::Clickable}}},
      {"tooltip.xml", {{L"tip_container", Role::Group}, {L"label_tip", Role::Text}}},
      {"MainBK.xml", {}},
  };
  return layouts;
}

// Tests the control's dynamic type, so a subclass of the expected kind passes too; Role::Any
// accepts every control.
bool HasRole(Control& control, Role role) {
  switch (role) {
    case Role::Field:
      return dynamic_cast<RichEdit*>(&control) != nullptr;
    case Role::Check:
      return dynamic_cast<Option*>(&control) != nullptr;
    case Role::Clickable:
      return dynamic_cast<Button*>(&control) != nullptr;
    case Role::Text:
      return dynamic_cast<Label*>(&control) != nullptr;
    case Role::Group:
      return dynamic_cast<Container*>(&control) != nullptr;
    case Role::Browser:
      return dynamic_cast<Browser*>(&control) != nullptr;
    case Role::Any:
      return true;
  }
  // Reached only for a value outside the enumerators, such as an integer cast to Role; it also
  // keeps every path returning a value.
  return false;
}

// A window that only loads a layout, to look at it.
class Probe final : public WindowImplBase {
 public:
  // The layout name comes in as UTF-8 and is converted once, because GetSkinFile returns a wide
  // string.
  explicit Probe(std::string layout) : layout_(base::Utf8ToWide(layout)) {}
  [[nodiscard]] std::wstring GetWindowClassName() const override { return L"SkinProbe"; }
  // Hands back the layout given at construction, so each Probe loads exactly that one file.
  [[nodiscard]] std::wstring GetSkinFile() override { return layout_; }

 private:
  std::wstring layout_;
};

// The layout opened in a hidden window and laid out at its own size; null (with a failure) when
// it does not load.
std::unique_ptr<Probe> Open(const std::string& layout) {
  auto probe = std::make_unique<Probe>(layout);
  // A parentless popup with an empty title. A null handle means the layout did not load;
  // ADD_FAILURE records the failure without ending the test, so the caller can go on to the next
  // layout.
  if (probe->Create(nullptr, L"", WS_POPUP, 0) == nullptr) {
    ADD_FAILURE() << layout << ": " << LastWindowError();
    return nullptr;
  }
  // Lays out the controls at the window's own size now, so the positions read later come from a
  // finished layout.
  probe->GetPaintManager().UpdateLayout();
  return probe;
}

// gtest messages and traces take narrow text, so wide control names are converted to UTF-8 for
// them.
std::string Name(const std::wstring& text) { return base::WideToUtf8(text); }

// Where the kit reads the skin from: the loose skin folder or the built package file.
enum class Source { Folder, Package };

// gtest finds this overload by argument-dependent lookup and uses it to print the parameter in
// failure messages, instead of a bare number.
void PrintTo(Source source, std::ostream* out) { *out << (source == Source::Folder ? "the folder" : "GameSdk.ui"); }

class SkinPackageTest : public ::testing::TestWithParam<Source> {
 protected:
  // Chooses the source before the test body opens any window, so every layout and image in the
  // test comes from it; the paths are the ORRIN_SKIN_FOLDER and ORRIN_SKIN_PACKAGE macros.
  SkinPackageTest() {
    if (GetParam() == Source::Folder) {
      SetResourceFolder(ORRIN_SKIN_FOLDER);
    } else {
      SetResourcePackage(ORRIN_SKIN_PACKAGE);
    }
  }
  // Resets to an empty folder, so a later test does not inherit the source chosen here.
  ~SkinPackageTest() override { SetResourceFolder(""); }
};

// Where a user can act on a control: inside the window and not covered by another control.
void ExpectReachable(PaintManager& manager, Control& control, const RECT& client) {
  const RECT& rect = control.GetPos();
  // Integer midpoint: a control at 20, 20, 220, 50 gives the centre 120, 35. Only this one point
  // is hit-tested.
  const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  EXPECT_FALSE(IsEmpty(rect)) << "no area";
  // The right and bottom edges may equal the client rectangle's, whose right and bottom are the
  // window's width and height, because it starts at 0, 0.
  EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= client.right && rect.bottom <= client.bottom)
      << "outside the window";
  const Control* hit = manager.FindControlAt(centre);
  // When another control lies over the centre, the hit is that control and the message names it; a
  // null hit prints "nothing".
  EXPECT_EQ(hit, &control) << "covered by " << (hit ? Name(hit->GetName()) : "nothing");
}

// For each layout: load it, then check that every required control exists and has its type, that
// each control a user acts on and that is visible can be reached, and that its code fonts resolve.
TEST_P(SkinPackageTest, EveryWindowFindsItsControlsWhereAUserCanReachThem) {
  for (const LayoutNeeds& layout : Layouts()) {
    SCOPED_TRACE(layout.file);
    const auto probe = Open(layout.file);
    // Open has already recorded the failure; skipping lets the other layouts still be checked.
    if (!probe) {
      continue;
    }
    PaintManager& manager = probe->GetPaintManager();
    RECT client{};
    GetClientRect(probe->GetHWND(), &client);
    for (const Required& required : layout.controls) {
      SCOPED_TRACE(Name(required.name));
      Control* control = manager.FindControl(required.name);
      // ASSERT returns from the whole test body, so a missing control also stops the checks of all
      // later layouts.
      ASSERT_NE(control, nullptr) << "missing";
      EXPECT_TRUE(HasRole(*control, required.role)) << "is a " << Name(std::wstring(control->GetClass()));
      // Only controls a user types into, ticks or clicks must be reachable; labels, groups, the
      // browser and Role::Any controls are checked only for presence and type.
      const bool actedOn =
          required.role == Role::Field || required.role == Role::Check || required.role == Role::Clickable;
      // Controls hidden when the layout loads are exempt from the reach check.
      if (actedOn && control->IsVisible()) {
        ExpectReachable(manager, *control, client);
      }
    }
    for (const int font : layout.fonts) {
      EXPECT_NE(manager.GetFontInfo(font), nullptr) << "font " << font;
    }
  }
}

// Walks every control of each layout and sets each attribute the layout gave it again. Each one
// must be Applied, each named image must load from the current source, and each label's font must
// exist.
TEST_P(SkinPackageTest, EveryAttributeIsUnderstoodAndEveryImageIsThere) {
  for (const LayoutNeeds& layout : Layouts()) {
    SCOPED_TRACE(layout.file);
    const auto probe = Open(layout.file);
    if (!probe) {
      continue;
    }
    PaintManager& manager = probe->GetPaintManager();
    manager.GetRoot()->ForEach([&](Control& control) {
      SCOPED_TRACE(Name(control.GetName()));
      // An attribute the kit does not know, or a value it refuses, makes SetAttribute return
      // something other than Applied and fails here with its name and value.
      for (const auto& [name, value] : control.GetLayoutAttributes()) {
        EXPECT_EQ(control.SetAttribute(name, value), AttributeResult::Applied) << Name(name) << "=" << Name(value);
        // An attribute whose name ends in "image" and whose value is not empty names a picture;
        // only the file part of the parsed description is looked up.
        if (name.ends_with(L"image") && !value.empty()) {
          const std::wstring file = ImageDescription::Parse(value).file;
          EXPECT_NE(manager.GetImage(file), nullptr) << Name(file);
        }
      }
      // A label whose font index is other than -1 must name a font that GetFontInfo finds.
      if (const auto* label = dynamic_cast<Label*>(&control); label != nullptr && label->GetFont() != -1) {
        EXPECT_NE(manager.GetFontInfo(label->GetFont()), nullptr) << "font " << label->GetFont();
      }
    });
  }
}

// Loads the background layout only to get a paint manager that reads images from the current
// source, then checks three pictures and their pixel sizes.
TEST_P(SkinPackageTest, TheImagesTheWindowsNameAreThereInTheirSizes) {
  const auto probe = Open("MainBK.xml");
  ASSERT_NE(probe, nullptr);
  PaintManager& manager = probe->GetPaintManager();
  // Without a host the background window has no rectangle, so that its pages are centred on the
  // screen.
  EXPECT_EQ(manager.GetInitSize(), (SIZE{0, 0}));
  // A skin path and the width and height its picture must have.
  struct Named {
    const wchar_t* file;
    SIZE size;
  };
  const Named images[] = {
      {L"DownloadPic/progress_fg.png", {1082, 32}},           // the full progress bar
      {L"Login/AccountSetting/deleted_keep.png", {355, 61}},  // in place of the deletion tip
      {L"Login/Calendar/circle_bk.png", {49, 49}},            // behind a holiday's day cell
  };
  for (const Named& named : images) {
    SCOPED_TRACE(Name(named.file));
    const Image* image = manager.GetImage(named.file);
    ASSERT_NE(image, nullptr);
    // Both dimensions are compared at once as a SIZE; the parentheses keep the braced value a
    // single macro argument.
    EXPECT_EQ((SIZE{image->width, image->height}), named.size);
  }
}

// Runs every SkinPackageTest once per source; the lambda names the instances "Folder" and
// "Package", valid test-name identifiers, so each failure shows its source.
INSTANTIATE_TEST_SUITE_P(FolderAndPackage, SkinPackageTest, ::testing::Values(Source::Folder, Source::Package),
                         [](const auto& param) { return param.param == Source::Folder ? "Folder" : "Package"; });

// Not parameterised: compares the package's entry list with the folder's files directly.
TEST(SkinPackage, HoldsEveryLayoutAndImageOfTheSkinFolderAndNothingElse) {
  std::set<std::string> files;
  const std::filesystem::path folder(ORRIN_SKIN_FOLDER);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    // Only regular .xml and .png files count, so any other package entry, or any such file absent
    // from the package, fails the comparison.
    if (entry.is_regular_file() && (extension == ".xml" || extension == ".png")) {
      // Paths relative to the folder with forward slashes, such as "Login/Calendar/circle_bk.png",
      // the form the entry names are compared in.
      files.insert(entry.path().lexically_relative(folder).generic_string());
    }
  }
  std::string error;
  const auto package = SkinPackage::Open(ORRIN_SKIN_PACKAGE, &error);
  // On failure Open returns null and fills `error`, which the assertion prints.
  ASSERT_NE(package, nullptr) << error;
  const auto names = package->EntryNames();
  // Comparing sets ignores the order of the entries and any repeated names.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), files);
}

}  // namespace
}  // namespace orrin::ui::test
