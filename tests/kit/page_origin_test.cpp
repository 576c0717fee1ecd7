// Page origins as the browser bridge compares them.

#include <gtest/gtest.h>

#include "kit/PageOrigin.h"

namespace orrin::kit {
namespace {

TEST(PageOrigin, AddressesGiveTheirOrigin) {
  struct Case {
    const char* address;
    const char* origin;
  };
  const Case cases[] = {
      {"https://example.test/third/qqWebLogin?bind=0", "https://example.test:443"},
      {"HTTPS://Example.TEST:443#top", "https://example.test:443"},
      {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:08080", "http://127.0.0.1:8080"},
      {"http://localhost", "http://localhost:80"},
      {"https://user:secret@example.test/", "https://example.test:443"},
      {"https://example.test@attacker.test/", "https://attacker.test:443"},
      {"https://[::1]:9443/page", "https://[::1]:9443"},
      {"https://example.test\\@attacker.test/", "https://example.test:443"},
      {"https://example.test?next=https://attacker.test", "https://example.test:443"},
      {"about:blank", ""},
      {"null", ""},
      {"data:text/html,<p>x</p>", ""},
      {"file:///etc/passwd", ""},
      {"/relative/page", ""},
      {"https://example.test:port/", ""},
      {"https://[::1/", ""},
      {"1http://example.test/", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(PageOriginOf(c.address), c.origin);
  }
}

TEST(PageOrigin, AddressesWithoutAnOriginNeverMatch) {
  EXPECT_TRUE(SamePageOrigin("https://example.test/a", "https://example.test:443/b"));
  EXPECT_FALSE(SamePageOrigin("https://example.test/a", "http://example.test/a"));
  EXPECT_FALSE(SamePageOrigin("about:blank", "about:blank"));
  EXPECT_FALSE(SamePageOrigin("null", "null"));
  EXPECT_FALSE(SamePageOrigin("", ""));
}

}  // namespace
}  // namespace orrin::kit
