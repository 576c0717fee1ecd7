// The password change window end to end against the account server: its set-up, the checks in
// their order, the server's refusal, the change itself, the plain view and the fields emptied at
// every show.

#include <string>

#include "AccountWindowsFixture.h"
#include "base/Text.h"
#include "net/ErrorCodeTable.h"

namespace orrin::ui::e2e {
namespace {

constexpr wchar_t kChange[] = L"change_password";
constexpr wchar_t kCentre[] = L"AccountSetting";
constexpr wchar_t kHint[] = L"密码为8到16位，数字+字母组合";
constexpr const wchar_t* kMaskedFields[] = {L"oldPswEditLock", L"newPswEditLock1", L"newPswEditLock2"};

class CChangePswTest : public AccountWindowsTest {
 protected:
  HWND OpenChange() {
    HWND centre = OpenCentre();
    EXPECT_NE(centre, nullptr);
    EXPECT_TRUE(driver_.Click(centre, L"change_psw_btn"));
    return WaitShown(kChange);
  }

  void Fill(HWND window, const std::wstring& oldPassword, const std::wstring& newPassword, const std::wstring& repeat) {
    Retype(window, L"oldPswEditLock", oldPassword);
    Retype(window, L"newPswEditLock1", newPassword);
    Retype(window, L"newPswEditLock2", repeat);
  }
};

TEST_F(CChangePswTest, OpensWithItsSixFieldsSetUpAndTheAccountName) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("changeOpen1", "secret123"));
  HWND window = OpenChange();
  ASSERT_NE(window, nullptr);
  const FieldSetUp fields[] = {
      {L"oldPswEditLock", kHint, 16, false},  {L"oldPswEditUnLock", kHint, 16, false},
      {L"newPswEditLock1", kHint, 16, false}, {L"newPswEditUnLock1", kHint, 16, false},
      {L"newPswEditLock2", kHint, 16, true},  {L"newPswEditUnLock2", kHint, 16, true},
  };
  ExpectFieldsSetUp(window, fields);
  EXPECT_EQ(Read(window, L"acc_text").text, L"账号 changeOpen1");
  EXPECT_TRUE(Read(window, L"oldPswEditLock").focused);
  ExpectReported("Open_CChangePsw");
}

// The checks stop at the first refusal: the two new values first, then the old value's pattern,
// then the repeat's; only then does the server judge the old password.
TEST_F(CChangePswTest, RefusalsComeInTheirOrderAndSendNothing) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("changeRule1", "secret123"));
  HWND window = OpenChange();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* label;
    const wchar_t* oldPassword;
    const wchar_t* newPassword;
    const wchar_t* repeat;
    const wchar_t* tip;
  };
  const Case cases[] = {
      {"new values differ in one character, old malformed", L"bad", L"newpass12", L"newpass13",
       L"两次输入的新密码不一致"},
      {"new values differ in length", L"secret123", L"newpass12", L"newpass1", L"两次输入的新密码不一致"},
      {"old without a digit", L"secretabc", L"newpass12", L"newpass12", L"初始密码格式输入错误"},
      {"old too short", L"sec12", L"newpass12", L"newpass12", L"初始密码格式输入错误"},
      {"new without a letter", L"secret123", L"12345678", L"12345678", L"新密码格式输入错误"},
      {"new with a symbol", L"secret123", L"newpass1!", L"newpass1!", L"新密码格式输入错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fill(window, c.oldPassword, c.newPassword, c.repeat);
    ASSERT_TRUE(driver_.Click(window, L"changePsw_btn"));
    ExpectTipAt(window, L"changePsw_btn", c.tip);
  }
  EXPECT_TRUE(Server().Requests().empty());
  EXPECT_TRUE(Visible(kChange));
}

TEST_F(CChangePswTest, TheServerJudgesTheOldPasswordThenTheChangeTakesEffect) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("changeDone1", "secret123"));
  HWND window = OpenChange();
  ASSERT_NE(window, nullptr);
  Fill(window, L"wrongpass1", L"newpass12", L"newpass12");
  ASSERT_TRUE(driver_.Click(window, L"changePsw_btn"));
  ExpectTipAt(window, L"changePsw_btn", net::ErrorCodeText(4000));
  ExpectClickFails(window, L"changePsw_btn", true, 0, L"网络错误，请稍后重试!");

  Fill(window, L"secret123", L"newpass12", L"newpass12");
  Server().ClearRecords();
  ASSERT_TRUE(driver_.Click(window, L"changePsw_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  EXPECT_FALSE(Visible(kChange));
  ASSERT_EQ(CountRequestsTo("/account/ChangePassword"), 1u);
  // Both values travelled encrypted.
  const auto requests = RequestsTo("/account/ChangePassword");
  for (const auto& [field, value] : requests[0].formFields) {
    EXPECT_EQ(value.find("secret123"), std::string::npos) << field;
    EXPECT_EQ(value.find("newpass12"), std::string::npos) << field;
  }
  EXPECT_EQ(LoginErrno("changeDone1", "newpass12"), 0);
  EXPECT_NE(LoginErrno("changeDone1", "secret123"), 0);
}

// The plain view shows what was typed in the masked field and reads from the plain one while on;
// showing the window again empties every field but keeps the view.
TEST_F(CChangePswTest, PlainViewKeepsTheTextAndEveryShowEmptiesTheFields) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("changeView1", "secret123"));
  HWND window = OpenChange();
  ASSERT_NE(window, nullptr);
  Fill(window, L"secret123", L"newpass12", L"newpass12");
  ASSERT_TRUE(driver_.Click(window, L"ShowNewPsw1"));
  EXPECT_EQ(Read(window, L"newPswEditUnLock1").text, L"newpass12");
  EXPECT_TRUE(Read(window, L"newPswEditUnLock1").visible);
  EXPECT_FALSE(Read(window, L"newPswEditLock1").visible);
  // Now the plain field is what counts: a change there makes the two new values differ.
  Retype(window, L"newPswEditUnLock1", L"newpass13");
  ASSERT_TRUE(driver_.Click(window, L"changePsw_btn"));
  ExpectTipAt(window, L"changePsw_btn", L"两次输入的新密码不一致");
  ASSERT_TRUE(driver_.Click(window, L"ShowNewPsw1"));
  EXPECT_EQ(Read(window, L"newPswEditLock1").text, L"newpass13");
  EXPECT_TRUE(Read(window, L"newPswEditLock1").visible);
  ASSERT_TRUE(driver_.Click(window, L"ShowOldPsw"));

  ASSERT_TRUE(driver_.Click(window, L"close_btn"));
  ASSERT_NE(WaitShown(kCentre), nullptr);
  const int reported = reports_.Count("Open_CChangePsw");
  SwitchFlowTo(WndKind::ChangePassword);
  EXPECT_EQ(reports_.Count("Open_CChangePsw"), reported + 1) << "every show reports";
  ASSERT_TRUE(Visible(kChange));
  for (const wchar_t* field : kMaskedFields) {
    EXPECT_TRUE(Read(window, field).text.empty()) << base::WideToUtf8(field);
  }
  EXPECT_TRUE(Read(window, L"oldPswEditUnLock").text.empty());
  EXPECT_TRUE(Read(window, L"oldPswEditUnLock").visible) << "the plain view of a row is kept";
}

TEST_F(CChangePswTest, ForgotPasswordLeadsToTheRecoveryWindow) {
  ASSERT_NO_FATAL_FAILURE(LogInAccount("changeForg1", "secret123"));
  HWND window = OpenChange();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver_.Click(window, L"forgetPSW"));
  ASSERT_NE(WaitShown(L"forgot_password"), nullptr);
  EXPECT_FALSE(Visible(kChange));
}

}  // namespace
}  // namespace orrin::ui::e2e
