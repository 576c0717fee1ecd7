// The first form of a page as the headless engine submits it: its address, method and fields, the
// values put in, the encoding, and where a form's address leads from the page's.

#include <gtest/gtest.h>

#include "ui/web/PageForm.h"

namespace orrin::ui {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Only the first form element counts: the input before it and the second form give no fields, an
// unnamed submit input and a button give none, and values have their character references decoded.
TEST(PageForm, ReadsTheFirstFormsAddressMethodAndNamedInputs) {
  // The markup mixes an upper-case FORM tag, single, double and missing quotes, and an input
  // nested in a paragraph, all of which must be read.
  const std::string page =
      "<p>before</p><input name=\"outside\" value=\"x\">"
      "<FORM method='POST' action=\"/third/qqWebLogin\"><input type=\"hidden\" name=\"bind\" value=\"1\">"
      "<input type=hidden name=token value=a&amp;b><p>账号 <input type=\"text\" name=\"account\" "
      "value=\"&quot;qq_1&quot;\"></p><input type=\"submit\" value=\"no name\"><button>go</button></form>"
      "<form action=\"/second\"><input name=\"other\" value=\"y\"></form>";
  const auto form = FindFirstForm(page);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->action, "/third/qqWebLogin");
  // The method comes back lower-cased: "POST" reads as "post".
  EXPECT_EQ(form->method, "post");
  // "a&amp;b" becomes "a&b" and "&quot;qq_1&quot;" becomes the quoted text "qq_1"; the fields keep
  // the order in which they appear in the form.
  EXPECT_EQ(form->fields, (Fields{{"bind", "1"}, {"token", "a&b"}, {"account", "\"qq_1\""}}));

  const auto bare = FindFirstForm("<form><input name=\"q\"></form>");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->method, "get") << "a form without a method is sent with GET";
  // An input without a value gives a field with an empty value rather than no field.
  EXPECT_EQ(bare->fields, (Fields{{"q", ""}}));
  EXPECT_FALSE(FindFirstForm("<p>登录成功</p><button data-form=\"1\">完成</button>").has_value());
  // "<formula>" begins with "<form" but names another tag, so it is not taken as a form.
  EXPECT_FALSE(FindFirstForm("<formula>").has_value());
}

// ChangeFields overwrites a known field's value where it stands and appends unknown names in the
// order given; UrlEncodeFields joins name=value pairs with "&" in field order.
TEST(PageForm, ChangedFieldsKeepTheirPlaceAndNewOnesFollow) {
  Fields fields{{"bind", "0"}, {"account", "qq_device"}};
  ChangeFields(fields, {{"account", "qq_me"}, {"extra", "1"}});
  EXPECT_EQ(fields, (Fields{{"bind", "0"}, {"account", "qq_me"}, {"extra", "1"}}));
  EXPECT_EQ(UrlEncodeFields(fields), "bind=0&account=qq_me&extra=1");
  // A space becomes %20 rather than "+", the reserved "&", "=" and "/" are escaped, and non-ASCII
  // text is encoded by its UTF-8 bytes: 中 gives %E4%B8%AD.
  EXPECT_EQ(UrlEncodeFields({{"a b", "x&y=z/中"}}), "a%20b=x%26y%3Dz%2F%E4%B8%AD");
}

// An empty action keeps the page address whole, query included; a path from the root replaces path
// and query; a bare name replaces the last path segment; an address with its own scheme, in any
// letter case, is taken as it is.
TEST(PageForm, TheFormsAddressResolvesAgainstThePage) {
  struct Case {
    const char* action;
    const char* expected;
  };
  const std::string base = "https://127.0.0.1:8443/third/qqWebLogin?bind=0&device_id=d";
  const Case cases[] = {
      {"", "https://127.0.0.1:8443/third/qqWebLogin?bind=0&device_id=d"},
      {"/third/qqWebLogin", "https://127.0.0.1:8443/third/qqWebLogin"},
      {"done", "https://127.0.0.1:8443/third/done"},
      {"HTTPS://other.example/x", "HTTPS://other.example/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(ResolveAddress(base, c.action), c.expected);
  }
  // A page address with no path resolves as though its path were "/".
  EXPECT_EQ(ResolveAddress("https://host.example", "page"), "https://host.example/page");
}

}  // namespace
}  // namespace orrin::ui
