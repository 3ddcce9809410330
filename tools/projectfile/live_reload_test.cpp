/*
 * Checks where the reload script lands in a page and what happens to the page's policy. Pages are
 * built around each policy, passed through with_live_reload, and the policy and script are cut out
 * of the result again to be compared.
 */
#include "tools/projectfile/live_reload.h"

#include <gtest/gtest.h>

#include "tools/projectfile/page_finish.h"

namespace qz::projectfile {
namespace {

// The script goes into the head, before anything the page reads as plain text; a policy the
// page carries lets exactly that script and its events in, and changes nothing else.
TEST(LiveReload, TheScriptAndItsPlaceInThePolicy) {
  const std::string with = with_live_reload("<html><head><title>t</title></head><body>", 7);
  const size_t script = with.find("<script>");
  ASSERT_NE(script, std::string::npos);
  EXPECT_LT(script, with.find("</head>"));
  EXPECT_NE(with.find("var built = 7,"), std::string::npos);

  struct Case {
    const char* name;
    std::string policy, want;  // the policy before and after, the hash as HASH
  };
  const Case cases[] = {
      {"a script-src and no connect-src", "default-src 'none'; script-src 'sha256-abc'",
       "default-src 'none'; script-src 'sha256-abc' HASH; connect-src 'self'"},
      {"both, with a trailing ;", "script-src 'x'; connect-src 'none';",
       "script-src 'x' HASH; connect-src 'none' 'self';"},
      {"neither", "default-src 'none'", "default-src 'none'; script-src HASH; connect-src 'self'"},
      {"a directive whose name begins alike", "script-src-elem 'x'",
       "script-src-elem 'x'; script-src HASH; connect-src 'self'"},
  };
  for (const auto& c : cases) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    // The plain text at the end holds a second </head>, so the script must go to the first one and
    // leave the tail as it was.
    const std::string page =
        "<head>" + meta + c.policy + "\">\r\n</head><plaintext hidden>\r\nx=</head>";
    const std::string out = with_live_reload(page, 1);
    const size_t at = out.find(meta) + meta.size();
    const std::string policy = out.substr(at, out.find('"', at) - at);
    // The 8 is the length of "<script>". The hash is then taken over everything between the tags,
    // newlines included, as a browser would take it.
    const size_t s = out.find("<script>") + 8;
    std::string want = c.want;
    want.replace(want.find("HASH"), 4, policy_hash(out.substr(s, out.find("</script>") - s)));
    EXPECT_EQ(policy, want) << c.name;
    EXPECT_LT(out.find("<script>"), out.find("<plaintext")) << c.name;
    EXPECT_NE(out.find("<plaintext hidden>\r\nx=</head>"), std::string::npos) << c.name;
  }
  // The cases above compute the wanted hash with policy_hash itself, so a fixed value is needed to
  // catch a fault in that function.
  EXPECT_EQ(policy_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(LiveReload, APageWithoutAHeadGetsTheScriptBeforeItsPlainText) {
  const std::string out = with_live_reload("1 line\r\n<plaintext hidden>\r\na=b\r\n", 2);
  // rfind with position 0 matches only at the start, so this tests for a prefix: the first line
  // stays first and the script follows it directly.
  EXPECT_EQ(out.rfind("1 line\r\n<script>", 0), 0u);
  EXPECT_NE(waiting_page(0).find("var built = 0,"), std::string::npos);
}

}  // namespace
}  // namespace qz::projectfile
