// How the client shows a URL in its texts: any password as "***", and
// nothing hidden where a text has no password.

#include <gtest/gtest.h>

#include "cdk/rpc/url.hpp"

namespace tavro::cdk::rpc {
namespace {

TEST(RedactUrlPassword, HidesEveryPasswordAndInventsNone) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"http://user:secret@host:8899/path", "http://user:***@host:8899/path"},
      {"https://user:secret@host", "https://user:***@host"},
      // No scheme: the text starts with the authority.
      {"user:secret@host:80/path", "user:***@host:80/path"},
      {"user:secret@host", "user:***@host"},
      // "/", "?" and "#" unencoded in a password: hidden whole.
      {"http://u:se/cret@host/", "http://u:***@host/"},
      {"u:se/cret@host:80/path", "u:***@host:80/path"},
      {"http://u:a/b/c@host/x@y", "http://u:***@host/x@y"},
      {"http://u:se?cret@host/", "http://u:***@host/"},
      {"http://u:se#cret@host/", "http://u:***@host/"},
      // "@" and ":" in a password.
      {"http://u:p@ss@host/", "http://u:***@host/"},
      {"http://u:a/b@c@host/x", "http://u:***@host/x"},
      {"http://u:p:ss@host:1/", "http://u:***@host:1/"},
      {"http://u:p@ss:w/rd@[::1]:8899/bad", "http://u:***@[::1]:8899/bad"},
      {"http://u:p@@host", "http://u:***@host"},
      {"http://u:a://b@host", "http://u:***@host"},
      {"u:a://b@host", "u:***@host"},
      // IPv6 hosts.
      {"http://u:p@[::1]:8899", "http://u:***@[::1]:8899"},
      {"http://u:p@[::1]/a@b", "http://u:***@[::1]/a@b"},
      {"http://[::1]:8899/a@b", "http://[::1]:8899/a@b"},
      {"http://[::1]/a:b@c", "http://[::1]/a:b@c"},
      // "@" after the authority: a path, query or fragment, not a password.
      {"http://host:8899/a@b", "http://host:8899/a@b"},
      {"host:8899/a@b", "host:8899/a@b"},
      {"http://host/a:b@c", "http://host/a:b@c"},
      {"http://host?x=a:b@c", "http://host?x=a:b@c"},
      {"http://u:p@host/path?mail=a:b@c#d@e", "http://u:***@host/path?mail=a:b@c#d@e"},
      // A user name alone, or with an empty password, has nothing to hide.
      {"http://user@host/", "http://user@host/"},
      {"http://user@host:8899/", "http://user@host:8899/"},
      {"user@host", "user@host"},
      {"http://user:@host/", "http://user:@host/"},
      // A URL that does not parse still hides its password.
      {"http://user:secret@[bad", "http://user:***@[bad"},
      // Texts without "@".
      {"http://host:8899/path", "http://host:8899/path"},
      {"localhost:8899", "localhost:8899"},
      {"not a url", "not a url"},
      {"", ""},
      // As libcurl reports the URL a node redirected to.
      {"http://user:secret@127.0.0.1:40001/redirect/0", "http://user:***@127.0.0.1:40001/redirect/0"},
      {"https://user:p%40ss%2F@node.example/v1?x=1", "https://user:***@node.example/v1?x=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redact_url_password(c.text), c.shown) << c.text;
  }
}

TEST(PrepareUrl, ShowsTheNormalisedUrlWithItsPasswordHidden) {
  const auto prepared = prepare_url("HTTP://user:secret@Node.Example:80/path");
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  EXPECT_EQ(prepared->url, "http://user:secret@node.example/path");
  EXPECT_EQ(prepared->display, "http://user:***@node.example/path");
  EXPECT_EQ(prepare_url("ftp://user:secret@host/file").error(), "builder error for url (ftp://user:***@host/file)");
}

}  // namespace
}  // namespace tavro::cdk::rpc
