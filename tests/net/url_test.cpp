// Splitting URLs the way requests are opened from them, and resolving the
// Location of a redirect.
#include "net/url.h"

#include <gtest/gtest.h>

namespace tw::net {
namespace {

UrlParts Split(const std::string& url) {
  std::optional<UrlParts> parts = SplitUrl(url);
  EXPECT_TRUE(parts.has_value()) << url;
  return parts.value_or(UrlParts{});
}

TEST(SplitUrl, TakesSchemeHostPortPathAndQueryOnly) {
  UrlParts plain = Split("http://Example.COM/a/b.iso?x=1#part");
  EXPECT_FALSE(plain.secure);
  EXPECT_EQ(plain.host, "example.com");
  EXPECT_EQ(plain.port, 80);
  EXPECT_EQ(plain.object, "/a/b.iso?x=1");  // a fragment is never sent

  UrlParts secure = Split("HTTPS://127.0.0.1:8443");
  EXPECT_TRUE(secure.secure);
  EXPECT_EQ(secure.port, 8443);
  EXPECT_EQ(secure.object, "/");
  EXPECT_EQ(secure.Whole(), "https://127.0.0.1:8443/");
  EXPECT_EQ(Split("http://h?q=1").object, "/?q=1");
  EXPECT_EQ(Split("http://h:/x").port, 80);

  // A user part is dropped, whatever it holds.
  UrlParts withUser = Split("http://user:secret@127.0.0.1:81/p");
  EXPECT_EQ(withUser.host, "127.0.0.1");
  EXPECT_EQ(withUser.Whole(), "http://127.0.0.1:81/p");
  EXPECT_EQ(Split("http://a@b@host/").host, "host");

  UrlParts v6 = Split("http://[::1]:8080/x");
  EXPECT_EQ(v6.host, "::1");
  EXPECT_EQ(v6.Authority(), "[::1]:8080");
}

TEST(SplitUrl, EscapesUnsafeBytesInPathAndQuery) {
  EXPECT_EQ(Split("http://h/a b.iso").object, "/a%20b.iso");
  EXPECT_EQ(Split("http://h/x?id=\x7F&t=\t").object, "/x?id=%7F&t=%09");
  EXPECT_EQ(Split("http://h/\"<>\\^`{|}").object, "/%22%3C%3E%5C%5E%60%7B%7C%7D");
  // GBK goes out as UTF-8; what is already escaped stays as it is.
  EXPECT_EQ(Split("http://h/\xD6\xD0?w=%E4%B8%AD").object, "/%E4%B8%AD?w=%E4%B8%AD");
  EXPECT_EQ(Split("http://h/a%20b").object, "/a%20b");
}

TEST(SplitUrl, RefusesWhatNamesNoHost) {
  for (const char* url :
       {"", "no url", "//h/x", "ftp://h/x", "http:/h/x", "http://", "http:///a/b", "http://:80/x",
        "http://user@/x", "http://user:pw@:81/", "http://h:0/", "http://h:65536/", "http://h:8o/",
        "http://h h/", "http://[::1/", "http://[]/"}) {
    EXPECT_FALSE(SplitUrl(url).has_value()) << url;
  }
}

TEST(ResolveLocation, EveryFormOfLocation) {
  UrlParts base = Split("https://h:444/dir/page?old=1");
  auto resolve = [&base](const char* location) {
    std::optional<UrlParts> to = ResolveLocation(base, location);
    return to ? to->Whole() : std::string("none");
  };
  EXPECT_EQ(resolve("http://other/x"), "http://other/x");
  EXPECT_EQ(resolve("//other:81/y"), "https://other:81/y");
  EXPECT_EQ(resolve("/root?a=b"), "https://h:444/root?a=b");
  EXPECT_EQ(resolve("next.iso"), "https://h:444/dir/next.iso");
  EXPECT_EQ(resolve("../up/./a b"), "https://h:444/up/a%20b");
  EXPECT_EQ(resolve("?new=2"), "https://h:444/dir/page?new=2");
  EXPECT_EQ(resolve("http://u:p@other/../z"), "http://other/z");
  EXPECT_EQ(resolve(""), "none");
  EXPECT_EQ(resolve("ftp://other/x"), "none");
  EXPECT_EQ(resolve("http:///x"), "none");
}

}  // namespace
}  // namespace tw::net
