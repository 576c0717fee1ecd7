// Layouts and images come the same from a skin folder and from a ZIP skin package read in memory.

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "KitFixtures.h"
#include "base/Text.h"
#include "kit/SkinFonts.h"
#include "kit/SkinPackage.h"
#include "kit/SkinReader.h"
#include "kit/SkinResources.h"

namespace orrin::kit::test {
namespace {

const char* const kLoginLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300" caption="0,0,0,40">
  <Font id="0" name="微软雅黑" size="12" default="true"/>
  <Font id="7" name="微软雅黑" size="14" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF" inset="10,10,10,10" childpadding="5">
    <HorizontalLayout name="title_bar" height="30">
      <Label name="title" text="登录" font="7" textcolor="#FF333333"/>
      <Button name="close_btn" width="30" normalimage="Login/close.png"/>
    </HorizontalLayout>
    <RichEdit name="accEdit" height="36" padding="20,0,20,0" maxchar="20" tipvalue="账号"/>
    <RichEdit name="pswEdit" height="36" password="true" cursor="ibeam"/>
    <Option name="ck_sel_protocol" width="16" height="16"/>
    <Label name="logo" bkimage="file='Login/logo.png' dest='0,0,20,20'"/>
    <Button name="ConfirmLogin" height="40" text="登录"/>
  </VerticalLayout>
</Window>)";

class SkinTest : public KitTest {
 protected:
  SkinTest() {
    files_.Add("login_normal.xml", kLoginLayout);
    files_.Add("Login/close.png", PngBytes(30, 30));
    files_.Add("Login/logo.png", PngBytes(64, 48));
    files_.Add("sub/login_normal.xml", kLoginLayout);
    files_.Add("sub/Login/close.png", PngBytes(31, 31));
    files_.Add("sub/Login/logo.png", PngBytes(65, 49));
    std::filesystem::create_directories(folder_);
    files_.WriteFolder(folder_);
    files_.WriteZip(package_);
  }

  // Opens the login layout from the current skin, lets it lay out and paint, reads its tree.
  std::vector<ControlState> LoadTree(const std::wstring& skinFolder = {}) {
    const auto opened =
        OpenWindow({.className = L"login_normal", .layout = L"login_normal.xml", .skinFolder = skinFolder});
    EXPECT_NE(opened.window, nullptr) << LastWindowError();
    if (opened.window == nullptr) {
      return {};
    }
    EXPECT_TRUE(driver_.PumpUntilIdle());
    auto tree = driver_.ReadTree(opened.window);
    DestroyWindow(opened.window);
    return tree;
  }

  SkinFiles files_;
  std::string folder_ = skinDir_.File("folder");
  std::string package_ = skinDir_.File("GameSdk.ui");
};

void ExpectSameTree(const std::vector<ControlState>& a, const std::vector<ControlState>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(base::WideToUtf8(a[i].name));
    EXPECT_EQ(a[i].className, b[i].className);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].text, b[i].text);
    EXPECT_EQ(a[i].rect, b[i].rect);
    EXPECT_EQ(a[i].layoutAttributes, b[i].layoutAttributes);
    EXPECT_EQ(a[i].bkImageCached, b[i].bkImageCached);
    EXPECT_EQ(a[i].bkImageFingerprint, b[i].bkImageFingerprint);
  }
}

TEST_F(SkinTest, ALayoutLoadsTheSameFromAFolderAndFromAPackage) {
  SetResourceFolder(folder_ + "/");
  const auto fromFolder = LoadTree();
  SetResourcePackage(package_);
  const auto fromPackage = LoadTree();

  ASSERT_EQ(fromFolder.size(), 9u);
  ExpectSameTree(fromFolder, fromPackage);
  const auto& logo = fromPackage[7];
  EXPECT_EQ(logo.name, L"logo");
  EXPECT_TRUE(logo.bkImageCached) << "drawn, so loaded from the package";
  EXPECT_EQ(logo.bkImageWidth, 64);
  EXPECT_EQ(fromPackage[4].layoutAttributes[2], (std::pair<std::wstring, std::wstring>{L"padding", L"20,0,20,0"}));
  EXPECT_EQ(fromPackage[4].limit, 20);
  EXPECT_EQ(fromPackage[5].layoutAttributes.back(), (std::pair<std::wstring, std::wstring>{L"cursor", L"ibeam"}))
      << "unknown attributes are kept";
}

TEST_F(SkinTest, ASubFolderOfTheSkinWorksInBothForms) {
  SetResourceFolder(folder_ + "/");
  const auto fromFolder = LoadTree(L"sub");
  SetResourcePackage(package_);
  const auto fromPackage = LoadTree(L"sub");
  ExpectSameTree(fromFolder, fromPackage);
  ASSERT_FALSE(fromPackage.empty());
  EXPECT_EQ(fromPackage[7].bkImageWidth, 65) << "images come from the sub-folder too";
}

TEST_F(SkinTest, AnAbsoluteSkinFolderIsUsedAsItIs) {
  SetResourcePackage(package_);
  const auto tree = LoadTree(base::Utf8ToWide(folder_ + "/sub"));
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree[7].bkImageWidth, 65);
}

TEST_F(SkinTest, AMissingLayoutFailsTheCreationNamingLayoutAndSkin) {
  for (const bool usePackage : {false, true}) {
    SCOPED_TRACE(usePackage ? "package" : "folder");
    usePackage ? SetResourcePackage(package_) : SetResourceFolder(folder_ + "/");
    const auto opened = OpenWindow({.className = L"PayDlg", .layout = L"PayDlg.xml"});
    EXPECT_EQ(opened.window, nullptr);
    EXPECT_TRUE(opened.log->deleted);
    const std::string error = LastWindowError();
    EXPECT_NE(error.find("PayDlg.xml"), std::string::npos) << error;
    EXPECT_NE(error.find(usePackage ? package_ : folder_), std::string::npos) << error;
  }
}

TEST_F(SkinTest, ThePackageIsReadAgainWhenTheFileChanges) {
  const auto first = SkinPackage::Open(package_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SkinPackage::Open(package_), first) << "kept while unchanged";
  SkinFiles other;
  other.Add("login_normal.xml", "<Window/>");
  other.Add("extra.xml", "<Window/>");
  other.WriteZip(package_);
  const auto second = SkinPackage::Open(package_);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Read("login_normal.xml"), "<Window/>");
  EXPECT_FALSE(second->Read("Login/logo.png").has_value());
}

TEST_F(SkinTest, EntriesAreExactNames) {
  const auto package = SkinPackage::Open(package_);
  ASSERT_NE(package, nullptr);
  EXPECT_TRUE(package->Read("Login/logo.png").has_value());
  EXPECT_FALSE(package->Read("login/logo.png").has_value()) << "case matters, as in a folder";
  EXPECT_FALSE(package->Read("logo.png").has_value());
  const auto names = package->EntryNames();
  EXPECT_EQ(names.size(), 6u);
}

TEST_F(SkinTest, ADamagedEntryOrANonZipReadsAsNothing) {
  SkinFiles single;
  single.Add("a.xml", std::string(4000, 'x'));
  single.WriteZip(package_);
  std::string bytes = orrin::test::ReadFile(package_);
  const size_t data = 30 + std::string("a.xml").size();
  ASSERT_GT(bytes.size(), data + 4);
  bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x5A);
  const auto damaged = SkinPackage::FromBytes(bytes, "damaged");
  ASSERT_NE(damaged, nullptr) << "the directory is intact";
  EXPECT_FALSE(damaged->Read("a.xml").has_value());

  std::string error;
  EXPECT_EQ(SkinPackage::FromBytes("not a zip at all", "plain", &error), nullptr);
  EXPECT_NE(error.find("plain"), std::string::npos);
  EXPECT_EQ(SkinPackage::Open(skinDir_.File("missing.ui"), &error), nullptr);
}

TEST_F(SkinTest, AbsoluteImageNamesAreReadFromDiskAndRemovalReadsAgain) {
  SetResourcePackage(package_);
  const std::string picture = skinDir_.File("VerifyCode.png");
  orrin::test::WriteFile(picture, PngBytes(100, 40));
  const auto opened = OpenWindow({.className = L"login_normal", .layout = L"login_normal.xml"});
  ASSERT_NE(opened.window, nullptr) << LastWindowError();
  const std::wstring image = L"file='" + base::Utf8ToWide(picture) + L"'";
  ASSERT_TRUE(driver_.RunOnWindowThread(
      opened.window, [&] { GetWindowPaintManager(opened.window)->FindControl(L"logo")->SetBkImage(image); }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"logo")->bkImageWidth, 100);

  orrin::test::WriteFile(picture, PngBytes(120, 50));
  ASSERT_TRUE(driver_.RunOnWindowThread(opened.window, [&] {
    auto* logo = GetWindowPaintManager(opened.window)->FindControl(L"logo");
    logo->SetBkImage(L"");
    logo->SetBkImage(image);
  }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"logo")->bkImageWidth, 100) << "still the cached picture";

  ASSERT_TRUE(driver_.RunOnWindowThread(opened.window, [&] {
    auto* manager = GetWindowPaintManager(opened.window);
    EXPECT_TRUE(manager->RemoveImage(base::Utf8ToWide(picture)));
    manager->FindControl(L"logo")->SetBkImage(L"");
    manager->FindControl(L"logo")->SetBkImage(image);
  }));
  ASSERT_TRUE(driver_.PumpUntilIdle());
  EXPECT_EQ(driver_.ReadControl(opened.window, L"logo")->bkImageWidth, 120) << "read again after removal";
}

TEST_F(SkinTest, LocationsResolveFromTheCurrentSkin) {
  SetResourceFolder(folder_ + "/");
  EXPECT_EQ(ResolveSkinLocation(L""), (SkinLocation{folder_ + "/", "", ""}));
  EXPECT_EQ(ResolveSkinLocation(L"sub\\x"), (SkinLocation{folder_ + "/", "", "sub/x/"}));
  SetResourcePackage(package_);
  EXPECT_EQ(ResolveSkinLocation(L"sub"), (SkinLocation{"", package_, "sub/"}));
  EXPECT_EQ(ResolveSkinLocation(L"/abs/dir"), (SkinLocation{"/abs/dir/", "", ""}));
  EXPECT_EQ(ReadSkinFile(ResolveSkinLocation(L""), "sub\\Login\\close.png"), PngBytes(31, 31))
      << "backslashes are separators";
}

// The fonts warmed before the first window: every layout's, each once, from a folder (sub-folders
// included) and from a package alike; what is not a readable layout adds nothing.
TEST_F(SkinTest, SkinFontsListEachDeclaredFontOnceFromFolderAndPackage) {
  SkinFiles skin;
  skin.Add("a.xml", kLoginLayout);
  skin.Add("deep/b.xml", R"(<Window size="10,10"><Font id="3" name="微软雅黑" size="12"/>
    <Font id="4" name="Noto Sans CJK SC" size="18" bold="true" italic="true"/><Container/></Window>)");
  skin.Add("broken.xml", "<Window><Font name=\"Broken\" size=\"9\"");
  skin.Add("notes.txt", R"(<Window><Font name="Text" size="11"/></Window>)");
  const std::string folder = skinDir_.File("fonts");
  const std::string package = skinDir_.File("fonts.ui");
  std::filesystem::create_directories(folder);
  skin.WriteFolder(folder);
  skin.WriteZip(package);

  std::vector<FontInfo> expected = {
      {.name = L"微软雅黑", .size = 12},
      {.name = L"微软雅黑", .size = 14, .bold = true},
      {.name = L"Noto Sans CJK SC", .size = 18, .bold = true, .italic = true},
  };
  const auto sorted = [](std::vector<FontInfo> fonts) {
    std::sort(fonts.begin(), fonts.end(), [](const FontInfo& a, const FontInfo& b) {
      return std::tie(a.name, a.size, a.bold, a.italic) < std::tie(b.name, b.size, b.bold, b.italic);
    });
    return fonts;
  };
  EXPECT_EQ(sorted(SkinFonts(SkinSource{folder + "/", ""})), sorted(expected)) << "folder";
  EXPECT_EQ(sorted(SkinFonts(SkinSource{"", package})), sorted(expected)) << "package";
  EXPECT_TRUE(SkinFonts(SkinSource{skinDir_.File("missing/"), ""}).empty());
  EXPECT_TRUE(SkinFonts(SkinSource{"", skinDir_.File("missing.ui")}).empty());
}

}  // namespace
}  // namespace orrin::kit::test
