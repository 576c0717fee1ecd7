// Reading layout attribute values, image descriptions and the layout file format.

#include "KitFixtures.h"
#include "base/Text.h"
#include "kit/AttributeValues.h"
#include "kit/ImageDescription.h"
#include "kit/LayoutBuilder.h"

namespace orrin::kit {
namespace {

TEST(AttributeValues, Numbers) {
  EXPECT_EQ(ParseInt(L"42"), 42);
  // Surrounding blanks are trimmed, so " -7 " gives -7, but any stray character, such as the
  // letter O in "4O", fails the whole value, and so does an empty string.
  EXPECT_EQ(ParseInt(L" -7 "), -7);
  EXPECT_EQ(ParseInt(L"4O"), std::nullopt);
  EXPECT_EQ(ParseInt(L""), std::nullopt);
  EXPECT_EQ(ParseInt(L"４２"), std::nullopt) << "full-width digits are no number";
  EXPECT_EQ(ParseBool(L"true"), true);
  // Case does not matter for booleans, so False reads as false, yet only true and false are
  // accepted and yes is refused.
  EXPECT_EQ(ParseBool(L"False"), false);
  EXPECT_EQ(ParseBool(L"yes"), std::nullopt);
}

TEST(AttributeValues, RectanglesAndSizes) {
  EXPECT_EQ(ParseRect(L"1,2,3,4"), (RECT{1, 2, 3, 4}));
  // Blanks after commas are allowed, but a rectangle needs exactly four numbers, so three or five
  // fail.
  EXPECT_EQ(ParseRect(L"55, 40, 0, 0"), (RECT{55, 40, 0, 0}));
  EXPECT_EQ(ParseRect(L"1,2,3"), std::nullopt);
  EXPECT_EQ(ParseRect(L"1,2,3,4,5"), std::nullopt);
  EXPECT_EQ(ParseSize(L"400,300"), (SIZE{400, 300}));
  EXPECT_EQ(ParseSize(L"400"), std::nullopt);
}

TEST(AttributeValues, Colours) {
  EXPECT_EQ(ParseColor(L"#FFAAAAAA"), 0xFFAAAAAAu);
  EXPECT_EQ(ParseColor(L"#FFFFFF"), 0xFFFFFFFFu) << "six digits are opaque";
  EXPECT_EQ(ParseColor(L"0x00FFFFFF"), 0x00FFFFFFu);
  // Without a leading # or 0x the digits are refused, as are non-hex characters like G and more
  // than eight digits.
  EXPECT_EQ(ParseColor(L"FFFFFF"), std::nullopt);
  EXPECT_EQ(ParseColor(L"#GG000000"), std::nullopt);
  EXPECT_EQ(ParseColor(L"#123456789"), std::nullopt);
}

TEST(ImageDescriptions, PlainNamesAndKeyValueLists) {
  // Text without key=value pairs is taken whole as the file name, trimmed of blanks, and leaves
  // dest unset.
  const auto plain = ImageDescription::Parse(L" Login/close.png ");
  EXPECT_EQ(plain.file, L"Login/close.png");
  EXPECT_FALSE(plain.dest);

  // Values may be quoted with single or double quotes; dest and source read as rectangles, fade as
  // a number and xtiled as a boolean.
  const auto bar = ImageDescription::Parse(
      L"file='DownloadPic/progress_fg.png' dest='0,0,486,32' source='0,0,486,32' fade='128' xtiled=\"true\"");
  EXPECT_EQ(bar.file, L"DownloadPic/progress_fg.png");
  EXPECT_EQ(bar.dest, (RECT{0, 0, 486, 32}));
  EXPECT_EQ(bar.source, (RECT{0, 0, 486, 32}));
  EXPECT_EQ(bar.fade, 128);
  EXPECT_TRUE(bar.xTiled);

  // The colon inside a quoted value does not split it.
  EXPECT_EQ(ImageDescription::Parse(L"file='C:/tmp/VerifyCode.png'").file, L"C:/tmp/VerifyCode.png");
  EXPECT_EQ(ImageDescription::Parse(L"file='a.png' dest='0,0").file, L"a.png") << "stops at the broken pair";
  EXPECT_EQ(ImageDescription::Parse(L"").file, L"");
}

TEST(ImageDescriptions, AFileDescriptionReadsBackAsItsPath) {
  // Each path must survive DescribeFile and then Parse unchanged, whether it holds a single quote,
  // double quotes, an equals sign or non-ASCII characters.
  const wchar_t* const paths[] = {L"/games/brumvel/VerifyCode.png", L"/home/o'neil/game/VerifyCode.png",
                                  L"/tmp/a \"quoted\" folder/VerifyCode.png", L"/tmp/key=value/VerifyCode.png",
                                  L"/tmp/游戏/VerifyCode.png"};
  for (const wchar_t* path : paths) {
    SCOPED_TRACE(base::WideToUtf8(path));
    EXPECT_EQ(ImageDescription::Parse(ImageDescription::DescribeFile(path)).file, path);
  }
  // A path holding a single quote is wrapped in double quotes; one holding both kinds cannot be
  // quoted, so DescribeFile yields an empty string.
  EXPECT_EQ(ImageDescription::DescribeFile(L"/home/o'neil/game/VerifyCode.png"),
            L"file=\"/home/o'neil/game/VerifyCode.png\"");
  EXPECT_EQ(ImageDescription::DescribeFile(L"/tmp/it's \"both\"/x.png"), L"") << "no quote can hold it";
}

TEST(LayoutFiles, ParseFontsWindowAttributesAndTheTree) {
  std::string error;
  // The layout holds two Font elements, a Default and one control tree; only the VerticalLayout
  // and its Label become controls.
  const auto layout = LayoutBuilder::Build(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="98,102" mininfo="10,10" caption="0,0,0,30">
  <Font name="a" size="13"/>
  <Font id="7" name="微软雅黑" size="14" bold="true" default="true"/>
  <Default name="Button" value="height=&quot;30&quot;"/>
  <VerticalLayout name="tip_container" inset="8,6,8,6"><Label name="label_tip" text="提示"/></VerticalLayout>
</Window>)",
                                           "tooltip.xml", error);
  ASSERT_TRUE(layout) << error;
  ASSERT_EQ(layout->fonts.size(), 2u);
  EXPECT_EQ(layout->fonts[0].id, 0) << "without an id a font takes the next index";
  EXPECT_EQ(layout->fonts[1].name, L"微软雅黑");
  // The font marked default="true" supplies defaultFont through its id 7, not through its position
  // 1 in the list.
  EXPECT_EQ(layout->defaultFont, 7);
  // The three attributes are those on <Window>: size, mininfo and caption.
  EXPECT_EQ(layout->windowAttributes.size(), 3u);
  ASSERT_NE(layout->root, nullptr);
  EXPECT_EQ(layout->root->GetName(), L"tip_container");
  EXPECT_EQ(layout->root->FindByName(L"label_tip")->GetText(), L"提示");
}

// `depth` containers inside each other, the innermost holding a label.
std::string NestedLayout(int depth) {
  std::string xml = "<Window>";
  for (int i = 0; i < depth; ++i) xml += "<VerticalLayout>\n";
  xml += "<Label/>";
  for (int i = 0; i < depth; ++i) xml += "</VerticalLayout>";
  return xml + "</Window>";
}

TEST(LayoutFiles, MistakesFailWithLayoutNameAndLine) {
  struct Case {
    const char* what;
    std::string xml;
    const char* message;
  };
  const Case cases[] = {
      {"not XML", "<Window><Label></Window>", "layout \"x.xml\" line 1: "},
      {"root", "<Dialog/>", "the root element is <Dialog>, not <Window>"},
      {"unknown control", "<Window>\n<Container>\n<Fancy/>\n</Container>\n</Window>",
       "line 3: unknown control <Fancy>"},
      {"children of a plain control", "<Window><Label><Button/></Label></Window>", "<Label> cannot hold <Button>"},
      {"two trees", "<Window><Container/>\n<Container/></Window>", "line 2: <Window> holds a second control tree"},
      // Built, laid out and destroyed recursively, such a tree overflowed the stack.
      {"nested without bound", NestedLayout(50000), "line 65: controls nested deeper than 64 levels"},
      {"one level too deep", NestedLayout(64), "line 65: controls nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // Build signals failure by an empty result and explains it in error.
    EXPECT_FALSE(LayoutBuilder::Build(c.xml, "x.xml", error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(LayoutFiles, ControlsNestedUpToTheLimitBuild) {
  std::string error;
  // 63 containers plus the label make 64 controls, exactly the limit, so this builds, while
  // NestedLayout(64) adds a 65th level and fails.
  const auto layout = LayoutBuilder::Build(NestedLayout(63), "deep.xml", error);
  ASSERT_TRUE(layout) << error;
  int controls = 0;
  // ForEach counts the root as well, which is how 63 containers and one label reach 64.
  layout->root->ForEach([&controls](Control&) { ++controls; });
  EXPECT_EQ(controls, 64);
}

TEST(LayoutFiles, AnEmptyWindowHasNoTree) {
  std::string error;
  // A Window with attributes but no child builds successfully, with a null root instead of an
  // error.
  const auto layout = LayoutBuilder::Build("<Window size=\"1,1\"/>", "empty.xml", error);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->root, nullptr);
}

}  // namespace
}  // namespace orrin::kit
