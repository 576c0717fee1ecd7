// Which proxy an exchange goes through: the proxy-list rules, the two settings readings, the
// choice between them, the environment as the Linux source, and the hosts that go direct.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "net/EnvironmentProxySource.h"
#include "net/ProxyChoice.h"
#include "net/ProxySettings.h"

namespace orrin::net {
namespace {

// A proxy source answering fixed settings, as the Windows Internet settings and registry would.
class FixedProxySource final : public IProxySource {
 public:
  FixedProxySource(ProxySettings session, ProxySettings stored, std::string bypass = {})
      : session_(std::move(session)), stored_(std::move(stored)), bypass_(std::move(bypass)) {}
  ProxySettings ReadSessionSettings() const override { return session_; }
  ProxySettings ReadStoredSettings() const override { return stored_; }
  std::string BypassList() const override { return bypass_; }

 private:
  ProxySettings session_;
  ProxySettings stored_;
  std::string bypass_;
};

EnvironmentProxySource SourceOver(std::map<std::string, std::string> variables) {
  return EnvironmentProxySource([variables = std::move(variables)](const std::string& name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  });
}

TEST(PickProxyTest, TakesTheEntryOfTheSchemeUpToTheNextSemicolon) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* expected;
  };
  const Case cases[] = {
      {"", "http", ""},
      {"", "", ""},
      {"http=p1:80;https=p2:443", "http", "p1:80"},
      {"http=p1:80;https=p2:443", "https", "p2:443"},
      {"http=p1:80;https=p2:443", "socks", ""},
      {"https=p2:443;http=p1:80", "http", "p1:80"},  // "https=" is no "http=" entry
      {"socks=s:1080", "socks", "s:1080"},
      {"http=p1:80;http=p3:81", "http", "p1:80"},  // the first entry wins
      {"http=", "http", ""},
      {"p:8080", "http", ""},
      {"p:8080", "", "p:8080"},
      {"p:8080;q:9090", "", "p:8080"},
      {"http=p1:80;https=p2:443", "", "http=p1:80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text=") + c.text + " scheme=" + c.scheme);
    EXPECT_EQ(PickProxy(c.text, c.scheme), c.expected);
  }
}

TEST(ProxySettingsTest, SessionListFillsEachSchemeFromItsEntryOnly) {
  const ProxySettings listed = SettingsFromProxyList(true, "http=p1:80;https=p2:443");
  EXPECT_TRUE(listed.enabled);
  EXPECT_EQ(listed.httpProxy, "p1:80");
  EXPECT_EQ(listed.httpsProxy, "p2:443");
  EXPECT_EQ(listed.socksProxy, "");

  const ProxySettings plain = SettingsFromProxyList(true, "p:8080");
  EXPECT_TRUE(plain.enabled);
  EXPECT_EQ(plain.httpProxy, "");
  EXPECT_EQ(plain.httpsProxy, "");
  EXPECT_EQ(plain.socksProxy, "");

  EXPECT_FALSE(SettingsFromProxyList(false, "http=p1:80").enabled);
}

TEST(ProxySettingsTest, StoredServerTextWithoutEntriesNamesOneProxyForHttpAndHttps) {
  const ProxySettings plain = SettingsFromProxyServer(true, "p:8080");
  EXPECT_TRUE(plain.enabled);
  EXPECT_EQ(plain.httpProxy, "p:8080");
  EXPECT_EQ(plain.httpsProxy, "p:8080");
  EXPECT_EQ(plain.socksProxy, "");

  const ProxySettings socks = SettingsFromProxyServer(true, "socks=s:1080");
  EXPECT_EQ(socks.httpProxy, "");
  EXPECT_EQ(socks.httpsProxy, "");
  EXPECT_EQ(socks.socksProxy, "s:1080");

  const ProxySettings httpsOnly = SettingsFromProxyServer(false, "https=p2:443");
  EXPECT_FALSE(httpsOnly.enabled);
  EXPECT_EQ(httpsOnly.httpProxy, "");
  EXPECT_EQ(httpsOnly.httpsProxy, "p2:443");

  const ProxySettings empty = SettingsFromProxyServer(true, "");
  EXPECT_EQ(empty.httpProxy, "");
  EXPECT_EQ(empty.httpsProxy, "");
}

TEST(ChooseProxyTest, FollowsTheSessionSettingsThenTheStoredOnes) {
  const ProxySettings none;
  struct Case {
    const char* name;
    ProxySettings session;
    ProxySettings stored;
    ProxyKind kind;
    const char* proxy;
  };
  const Case cases[] = {
      {"listed http and https proxies: the HTTP proxy", SettingsFromProxyList(true, "http=p1:80;https=p2:443"),
       SettingsFromProxyServer(true, "q:1"), ProxyKind::Http, "p1:80"},
      {"plain session list, stored enable 1: the stored proxy as HTTP proxy", SettingsFromProxyList(true, "p:8080"),
       SettingsFromProxyServer(true, "p:8080"), ProxyKind::Http, "p:8080"},
      {"plain session list, stored enable 0: direct", SettingsFromProxyList(true, "p:8080"),
       SettingsFromProxyServer(false, "p:8080"), ProxyKind::None, ""},
      {"stored socks entry, enable 1: SOCKS5", none, SettingsFromProxyServer(true, "socks=s:1080"), ProxyKind::Socks,
       "s:1080"},
      {"session HTTPS proxy only", SettingsFromProxyList(true, "https=p2:443"), none, ProxyKind::Https, "p2:443"},
      {"session proxies with direct access type: direct", SettingsFromProxyList(false, "http=p1:80"),
       SettingsFromProxyServer(true, "q:1"), ProxyKind::None, ""},
      {"session socks only falls back to the stored settings entirely", SettingsFromProxyList(true, "socks=s:1080"),
       none, ProxyKind::None, ""},
      {"enabled without any proxy: direct", none, SettingsFromProxyServer(true, ""), ProxyKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixedProxySource source(c.session, c.stored);
    const ProxyChoice choice = ChooseProxy(source, "account.example", TargetScheme::Http);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.proxy, c.proxy);
  }
}

TEST(ChooseProxyTest, LoopbackAndBypassedHostsGoDirect) {
  const FixedProxySource source(SettingsFromProxyList(true, "http=p1:80"), {}, "example.com, .internal");
  struct Case {
    const char* host;
    ProxyKind kind;
  };
  const Case cases[] = {
      {"127.0.0.1", ProxyKind::None},
      {"127.8.9.10", ProxyKind::None},
      {"localhost", ProxyKind::None},
      {"LocalHost", ProxyKind::None},
      {"::1", ProxyKind::None},
      {"[::1]", ProxyKind::None},
      {"example.com", ProxyKind::None},
      {"api.example.com", ProxyKind::None},
      {"db.internal", ProxyKind::None},
      {"notexample.com", ProxyKind::Http},
      {"example.org", ProxyKind::Http},
      {"128.0.0.1", ProxyKind::Http},
      {"", ProxyKind::Http},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(ChooseProxy(source, c.host, TargetScheme::Https).kind, c.kind);
  }
}

TEST(BypassesProxyTest, MatchesListedDomainsAndEverythingForAStar) {
  struct Case {
    const char* host;
    const char* list;
    bool bypassed;
  };
  const Case cases[] = {
      {"a.example.com", "*", true},
      {"a.example.com", "", false},
      {"a.example.com", "example.com", true},
      {"a.example.com", "*.example.com", true},
      {"A.EXAMPLE.COM", "Example.Com", true},
      {"example.com", ".example.com", true},
      {"badexample.com", "example.com", false},
      {"a.example.com", "other.org;example.com", true},
      {"a.example.com", "other.org example.com", true},
      {"10.1.2.3", "10.1.2.3", true},
      {"10.1.2.30", "10.1.2.3", false},
      {"::1", "", true},
      {"127.0.0.1", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " in [" + c.list + "]");
    EXPECT_EQ(BypassesProxy(c.host, c.list), c.bypassed);
  }
}

TEST(UrlHostTest, ReadsTheHostWithOrWithoutScheme) {
  EXPECT_EQ(UrlHost("127.0.0.1:8443/test/echo"), "127.0.0.1");
  EXPECT_EQ(UrlHost("https://Account.Example:443/sdk/init?x=1"), "Account.Example");
  EXPECT_EQ(UrlHost("https://[::1]:8443/"), "[::1]");
  EXPECT_EQ(UrlHost("http://user:secret@host.example/path"), "host.example");
}

TEST(EnvironmentProxySourceTest, TurnsTheVariablesIntoAProxyListAndAChoice) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* list;
    ProxyKind kind;
    const char* proxy;
  };
  const Case cases[] = {
      {"nothing set", {}, "", ProxyKind::None, ""},
      {"http and https",
       {{"http_proxy", "http://p1:80"}, {"https_proxy", "http://p2:443"}},
       "http=http://p1:80;https=http://p2:443",
       ProxyKind::Http,
       "p1:80"},
      {"upper-case forms", {{"HTTP_PROXY", "p:8080"}}, "http=p:8080", ProxyKind::Http, "p:8080"},
      {"lower case wins", {{"http_proxy", "low:1"}, {"HTTP_PROXY", "up:2"}}, "http=low:1", ProxyKind::Http, "low:1"},
      {"https proxy named as plain HTTP",
       {{"https_proxy", "http://p2:3128"}},
       "https=http://p2:3128",
       ProxyKind::Http,
       "p2:3128"},
      {"https proxy without scheme", {{"https_proxy", "p2:443"}}, "https=p2:443", ProxyKind::Https, "p2:443"},
      {"proxy spoken to over TLS",
       {{"http_proxy", "HTTPS://p2:443"}},
       "http=HTTPS://p2:443",
       ProxyKind::Https,
       "p2:443"},
      {"all_proxy with SOCKS5",
       {{"all_proxy", "socks5://s:1080"}},
       "socks=socks5://s:1080",
       ProxyKind::Socks,
       "s:1080"},
      {"all_proxy with remote name resolution",
       {{"ALL_PROXY", "socks5h://s:1080"}},
       "socks=socks5h://s:1080",
       ProxyKind::Socks,
       "socks5h://s:1080"},
      {"http_proxy naming a SOCKS4 proxy",
       {{"http_proxy", "socks4://s:1080"}},
       "http=socks4://s:1080",
       ProxyKind::Socks,
       "socks4://s:1080"},
      {"all_proxy over HTTP fills the missing entries",
       {{"all_proxy", "http://a:3128"}, {"https_proxy", "http://p2:443"}},
       "http=http://a:3128;https=http://p2:443",
       ProxyKind::Http,
       "a:3128"},
      {"blank values count as unset", {{"http_proxy", "  "}}, "", ProxyKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentProxySource source = SourceOver(c.variables);
    EXPECT_EQ(source.ProxyList(), c.list);
    const ProxyChoice choice = ChooseProxy(source, "account.example", TargetScheme::Http);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.proxy, c.proxy);
  }
}

TEST(EnvironmentProxySourceTest, NoProxyVariableListsTheDirectHosts) {
  const EnvironmentProxySource lower = SourceOver({{"https_proxy", "http://p:3128"}, {"no_proxy", "example.com"}});
  EXPECT_EQ(ChooseProxy(lower, "api.example.com", TargetScheme::Https).kind, ProxyKind::None);
  EXPECT_EQ(ChooseProxy(lower, "example.org", TargetScheme::Https).kind, ProxyKind::Http);

  const EnvironmentProxySource upper = SourceOver({{"http_proxy", "p:3128"}, {"NO_PROXY", "*"}});
  EXPECT_EQ(ChooseProxy(upper, "example.org", TargetScheme::Https).kind, ProxyKind::None);

  const EnvironmentProxySource withoutList = SourceOver({{"http_proxy", "p:3128"}});
  EXPECT_EQ(ChooseProxy(withoutList, "127.0.0.1", TargetScheme::Https).kind, ProxyKind::None);
  EXPECT_EQ(ChooseProxy(withoutList, "localhost", TargetScheme::Https).kind, ProxyKind::None);
  EXPECT_EQ(ChooseProxy(withoutList, "[::1]", TargetScheme::Https).kind, ProxyKind::None);
}

// One rule for every exchange: the proxy variable of the address's own scheme first (as curl and
// the system's tools read them), the other web proxy when only that one is set, then SOCKS.
TEST(ChooseProxyForUrlTest, TheAddressSchemeSelectsItsOwnVariableFirst) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* url;
    const char* proxy;
  };
  const std::map<std::string, std::string> both = {{"http_proxy", "http://h:1"}, {"https_proxy", "http://s:2"}};
  const Case cases[] = {
      {"https address, both set", both, "https://cdn.example/p.zip", "s:2"},
      {"address without scheme is https", both, "cdn.example/p.zip", "s:2"},
      {"http address, both set", both, "http://cdn.example/p.zip", "h:1"},
      {"upper-case scheme", both, "HTTP://cdn.example/p.zip", "h:1"},
      {"https address, only http_proxy", {{"http_proxy", "http://h:1"}}, "https://cdn.example/", "h:1"},
      {"http address, only https_proxy", {{"https_proxy", "http://s:2"}}, "http://cdn.example/", "s:2"},
      {"all_proxy fills the https entry before http_proxy is used",
       {{"http_proxy", "http://h:1"}, {"all_proxy", "http://a:3"}},
       "https://cdn.example/",
       "a:3"},
      {"a web proxy before the SOCKS one",
       {{"http_proxy", "http://h:1"}, {"all_proxy", "socks5://k:4"}},
       "https://cdn.example/",
       "h:1"},
      {"no_proxy still applies", {{"https_proxy", "http://s:2"}, {"no_proxy", "example"}}, "https://cdn.example/", ""},
      {"loopback still goes direct", both, "https://127.0.0.1:8443/sdk/init", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseProxyForUrl(SourceOver(c.variables), c.url).proxy, c.proxy);
  }
}

}  // namespace
}  // namespace orrin::net
