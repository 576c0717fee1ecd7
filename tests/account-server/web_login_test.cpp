// The QQ and WeChat login pages: with bind "0" the form's POST logs in and the result page's
// button calls window.external.LoginFinish with the result JSON the client reads; with bind "1"
// the page request's token binds the identity to its account.

#include "ApiTestSupport.h"

#include <regex>

namespace orrin::accountserver::test {
namespace {

// One login page per provider: its path, the result field that marks the identity as bound, and
// the text placed before the token in the authorization header of later calls.
struct ProviderCase {
  const char* path;
  const char* bindFlag;
  const char* tokenPrefix;  // what the client puts before the token value
};

const ProviderCase kProviders[] = {{"/third/qqWebLogin", "bind_qq", "Bearer "},
                                   {"/third/weixinWebLogin", "bind_weixin", ""}};

class WebLoginTest : public AccountApiTest {
 protected:
  // The address as the SDK builds it.
  static std::string PageAddress(const ProviderCase& provider, const std::string& bind) {
    // Only bind changes between calls. The remaining query fields are fixed, with local_time
    // percent-encoded.
    return std::string(provider.path) + "?bind=" + bind +
           "&local_time=2024-05-06%2010%3A00%3A00&os_type=3&package_name=com.orrin.test&game_id=1001"
           "&server_id=1&region=cn&device_id=mid-1";
  }
  // Requests the page itself. A non-empty token goes in the authorization header, which the bind
  // pages require.
  static httplib::Result Show(const ProviderCase& provider, const std::string& bind, const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("authorization", token);
    return VerifyingClient(Server())->Get(PageAddress(provider, bind), headers);
  }
  // Posts the page's form back to the page's own path as url-encoded fields.
  static httplib::Result Submit(const ProviderCase& provider, const std::string& form) {
    return VerifyingClient(Server())->Post(provider.path, form, "application/x-www-form-urlencoded");
  }
};

// Turns HTML entities in an attribute value back into text. &amp; is handled last, so &amp;lt;
// becomes &lt; and not <. Searching again from at + 1 skips the character just inserted.
std::string Unescape(std::string text) {
  for (const auto& [entity, character] :
       {std::pair{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), character);
    }
  }
  return text;
}

// The argument the page's finish button hands to window.external.LoginFinish.
Json::Value FinishResult(const std::string& page) {
  std::smatch match;
  // Reads the data-result attribute of the button whose click passes that attribute to
  // window.external.LoginFinish. A page without that exact button gives a null value, which the
  // refused-binding check relies on.
  const std::regex button(
      R"re(<button id="finish"[^>]* data-result="([^"]*)" onclick="window\.external\.LoginFinish\(this\.getAttribute\('data-result'\)\)")re");
  if (!std::regex_search(page, match, button)) return Json::Value();
  return ParseJson(Unescape(match[1]));
}

TEST_F(WebLoginTest, LoginPageButtonHandsTheTokenAndUserToTheClient) {
  for (const ProviderCase& provider : kProviders) {
    SCOPED_TRACE(provider.path);
    // With bind 0 and no token the form is served, and its action must point back at the page's
    // path.
    const auto form = Show(provider, "0");
    ASSERT_TRUE(form);
    ASSERT_EQ(form->status, 200);
    EXPECT_NE(form->body.find(std::string("action=\"") + provider.path + "\""), std::string::npos) << form->body;
    const std::string identity = NewName();

    // The first login with a fresh identity registers an account (is_register 1) with the
    // provider's bind flag set. It returns a token that /account/info accepts, with the provider's
    // prefix, for the same user.
    const auto first = Submit(provider, "bind=0&account=" + identity);
    ASSERT_TRUE(first);
    const Json::Value result = FinishResult(first->body);
    ASSERT_TRUE(result.isObject()) << first->body;
    EXPECT_EQ(result["is_register"], 1);
    EXPECT_EQ(result[provider.bindFlag], 1);
    EXPECT_EQ(result["realname_info"]["anti_addiction"]["can_play"], false);
    const std::string token = result["Authorization"].asString();
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Call("/account/info", {}, provider.tokenPrefix + token).data["user_id"], result["user_id"]);

    // Logging in again with the same identity finds the existing account: is_register drops to 0
    // and user_id stays the same.
    const Json::Value again = FinishResult(Submit(provider, "bind=0&account=" + identity)->body);
    EXPECT_EQ(again["is_register"], 0);
    EXPECT_EQ(again["user_id"], result["user_id"]);
  }
}

TEST_F(WebLoginTest, BindPageAttachesTheIdentityToTheTokensAccount) {
  for (const ProviderCase& provider : kProviders) {
    SCOPED_TRACE(provider.path);
    const std::string token = RegisterVisitor();
    // Without a token the bind page answers 401.
    const auto refused = Show(provider, "1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401) << "binding needs the account centre's token";

    const auto form = Show(provider, "1", provider.tokenPrefix + token);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->status, 200);
    // The served form carries the token in a field named token, and the submit sends it back under
    // that name.
    EXPECT_NE(form->body.find("name=\"token\" value=\"" + token + "\""), std::string::npos) << form->body;
    const std::string identity = NewName();
    const auto bound = Submit(provider, "bind=1&token=" + token + "&account=" + identity);
    ASSERT_TRUE(bound);
    EXPECT_TRUE(FinishResult(bound->body).isObject()) << bound->body;
    // The bind is confirmed through the account's own token, sent without the provider's prefix.
    EXPECT_EQ(Call("/account/info", {}, token).data[provider.bindFlag], 1);

    EXPECT_NE(Submit(provider, "bind=1&token=" + token + "&account=" + NewName())->body.find("重复绑定"),
              std::string::npos);
    // The first identity, now bound, is refused for another fresh account. That page has no finish
    // button, so FinishResult is null.
    const auto taken = Submit(provider, "bind=1&token=" + RegisterVisitor() + "&account=" + identity);
    EXPECT_NE(taken->body.find("已存在"), std::string::npos);
    EXPECT_TRUE(FinishResult(taken->body).isNull());
  }
}

// What a page hands to LoginFinish is also in the outbox, so a client without a script engine can
// play the page's part; a refused binding leaves nothing there.
TEST_F(WebLoginTest, CompletedPagesLeaveTheirResultInTheOutbox) {
  // These channel names line up with kProviders by index.
  const char* channels[] = {"qq", "wechat"};
  for (size_t i = 0; i < std::size(kProviders); ++i) {
    const ProviderCase& provider = kProviders[i];
    SCOPED_TRACE(provider.path);
    const std::string identity = NewName();
    // Sizes are compared against the count taken here, so only the entries this loop adds are
    // checked.
    const auto before = Server().Outbox().size();
    const Json::Value shown = FinishResult(Submit(provider, "bind=0&account=" + identity)->body);
    auto outbox = Server().Outbox();
    ASSERT_EQ(outbox.size(), before + 1);
    EXPECT_EQ(outbox.back().channel, channels[i]);
    EXPECT_EQ(outbox.back().address, identity);
    EXPECT_EQ(outbox.back().purpose, "login");
    // The entry's code field holds the same JSON the finish button hands to the client.
    EXPECT_EQ(ParseJson(outbox.back().code), shown);

    const std::string token = RegisterVisitor();
    const std::string bound = NewName();
    (void)Submit(provider, "bind=1&token=" + token + "&account=" + bound);
    outbox = Server().Outbox();
    ASSERT_EQ(outbox.size(), before + 2);
    // A successful bind adds one entry with purpose bind for the bound identity, and its JSON has
    // the provider's bind flag set.
    EXPECT_EQ(outbox.back().purpose, "bind");
    EXPECT_EQ(outbox.back().address, bound);
    EXPECT_EQ(ParseJson(outbox.back().code)[provider.bindFlag], 1);
    (void)Submit(provider, "bind=1&token=" + token + "&account=" + NewName());
    EXPECT_EQ(Server().Outbox().size(), before + 2) << "a refused binding hands nothing over";
  }
}

}  // namespace
}  // namespace orrin::accountserver::test
