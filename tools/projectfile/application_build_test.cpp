#include "tools/projectfile/application_build.h"

#include <gtest/gtest.h>

namespace qz::projectfile {
namespace {

// The URL that build says to open names the page's own path, whatever bytes the folders'
// names hold.
TEST(FileUrl, BytesAPathOfAUrlCannotCarryArePercentEncoded) {
  struct Case {
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"/home/ann/out/index.html", "file:///home/ann/out/index.html"},
      {"/tmp/my site/index.html", "file:///tmp/my%20site/index.html"},
      {"/tmp/a#b/c?d/index.html", "file:///tmp/a%23b/c%3Fd/index.html"},
      {"/tmp/100%/index.html", "file:///tmp/100%25/index.html"},
      {"/tmp/caf\xC3\xA9/index.html", "file:///tmp/caf%C3%A9/index.html"},
      {"/tmp/a\"b<c>\\d\n/index.html", "file:///tmp/a%22b%3Cc%3E%5Cd%0A/index.html"},
      {"/tmp/-._~!$&'()*+,;=:@/index.html", "file:///tmp/-._~!$&'()*+,;=:@/index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;
}

}  // namespace
}  // namespace qz::projectfile
