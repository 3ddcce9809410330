/*
 * Checks the finished page byte for byte: title, language, policy and option lines, and the pieces
 * the page is written in. Expected policies come from sha256_source, which hashes with OpenSSL,
 * while the code under test hashes with nettle, so the two digests are reached independently; the
 * base64 step is shared. Several tests use one sample page, kHead followed by kBody, and others
 * use short pages that each bring out one shape of markup.
 */
#include "tools/projectfile/page_finish.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "tools/projectfile/page_resources.h"

namespace qz::projectfile {
namespace {

// A page as the HTML template set makes it: CR LF line ends, a script whose comment speaks of
// the plaintext tag, and the data lines after the tag.
const std::string kScript =
    "\r\n// the lines after \"<plaintext hidden>\" are data\r\nvar a = 1;\r\n";
// Defined before kHead, which is built from it: constants of one source file are initialized in
// the order they are defined.
const std::string kStyle = "\r\nbody { color: red; }\r\n";
const std::string kHead =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "<meta charset=\"windows-1252\">\r\n"
    "<title>Generated application</title>\r\n"
    "<style>" +
    kStyle + "</style>\r\n<script>" + kScript + "</script>\r\n</head>\r\n";
// The tag comes first and the data lines after it, so the app and screen lines are text to the
// browser and the added lines join them.
const std::string kBody = "<body>\r\n<plaintext hidden>\r\napp=qz\r\nscreen=start_up\r\n";

// Gives the policy source of text that is already in the form the browser hashes; callers pass LF
// line ends and UTF-8 themselves.
std::string sha256_source(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return "'sha256-" + base64(digest, size) + "'";
}

// Sets the title and leaves the other options at their defaults.
PageOptions options(const std::string& title) {
  PageOptions o;
  o.title = title;
  return o;
}

TEST(PageFinish, TheTemplatesPageFinished) {
  PageOptions o = options("Caf\xc3\xa9 <Hafen> & \"Museum\"");
  o.lang = "de-CH";
  o.idle_seconds = 120;
  o.touch = true;
  o.icon_labels = false;
  const std::string finished = finish_page(kHead + kBody, "picture=A.PCC\r\n", o);
  // The browser hashes the text as it reads it: LF line ends.
  const std::string policy =
      "default-src 'none'; script-src " +
      sha256_source("\n// the lines after \"<plaintext hidden>\" are data\nvar a = 1;\n") +
      "; style-src " + sha256_source("\nbody { color: red; }\n") +
      "; img-src data:; base-uri 'none'; form-action 'none'";
  // The policy stands right after the charset declaration and so before the style and the script
  // it governs. The hashes are of LF text, yet the style and script keep their CR LF in the page.
  EXPECT_EQ(finished,
            "<!DOCTYPE html>\r\n"
            "<html lang=\"de-CH\">\r\n"
            "<head>\r\n"
            "<meta charset=\"windows-1252\">\r\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                policy +
                "\">\r\n"
                "<title>Caf&#xE9; &lt;Hafen&gt; &amp; &quot;Museum&quot;</title>\r\n"
                "<style>" +
                kStyle + "</style>\r\n<script>" + kScript + "</script>\r\n</head>\r\n" + kBody +
                "idleseconds=120\r\ntouch=1\r\niconlabels=0\r\npicture=A.PCC\r\n");
}

TEST(PageFinish, DefaultOptionsAndAPageWithoutItsLastLineEnd) {
  PageOptions o;
  // The page stops in the middle of a line; without the CR LF that finishing adds, the first
  // option would run on from 0.0333.
  const std::string page = kHead + "<body>\r\n<plaintext hidden>\r\ncellh=0.0333";
  const std::string finished = finish_page(page, "screenwidth=640\r\n", o);
  EXPECT_NE(finished.find("<title>Generated application</title>"), std::string::npos)
      << "no title: the page's stays";
  // The lang value is rewritten whatever the options hold, so this also fixes the default language
  // as en.
  EXPECT_NE(finished.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_EQ(finished.substr(finished.find("cellh=")),
            "cellh=0.0333\r\nidleseconds=0\r\ntouch=0\r\niconlabels=1\r\nscreenwidth=640\r\n");
}

// Only a page with the tag in its markup is finished: lines added to any other might be read
// as markup.
TEST(PageFinish, APageWithoutThePlaintextTagStaysAsItIs) {
  // The last three pages hold the tag's letters in a script, in a comment and in a title, none of
  // which is markup to the browser.
  for (const std::string& page :
       {std::string("plain text of another template set\r\n"),
        std::string("<html><head><script>// \"<plaintext hidden>\"\r\n</script></head>\r\n"),
        std::string("<html><!-- <plaintext> --><body>\r\n"),
        std::string("<html><title><plaintext></title>\r\n")}) {
    // Equality with the input also shows that neither the option lines nor the picture line was
    // added.
    EXPECT_EQ(finish_page(page, "picture=A.PCC\r\n", options("T")), page) << page;
  }
}

TEST(PageFinish, MarkupOfOtherShapes) {
  struct Case {
    const char* name;
    std::string page;
    std::string begins;
  };
  // These pages have no script or style element, so their policy has neither a script-src nor a
  // style-src part.
  const std::string policy_none =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
      "base-uri 'none'; form-action 'none'\">";
  // A line end after the preceding tag is used up and the policy takes a line of its own;
  // otherwise a line end is put before it and the next tag follows directly. The second page has
  // no line end until the option lines bring CR LF, which the policy then takes over.
  const Case cases[] = {
      {"no lang: one is added; LF line ends", "<HTML>\n<HEAD>\n<TITLE>x</TITLE>\n<plaintext>\n",
       "<HTML lang=\"fr\">\n<HEAD>\n" + policy_none + "\n<TITLE>T &#x2014;</TITLE>\n"},
      // The line end is the page's: here that of the data lines added.
      {"a lang without a value", "<html lang><head><title></title></head><plaintext>",
       "<html lang=\"fr\"><head>\r\n" + policy_none + "<title>T &#x2014;</title>"},
      {"a lang in single quotes, a charset after the head's first line",
       "<html dir=ltr lang='en'>\r\n<head><meta charset=utf-8><title>a</title><plaintext>",
       "<html dir=ltr lang=\"fr\">\r\n<head><meta charset=utf-8>\r\n" + policy_none +
           "<title>T &#x2014;</title>"},
      {"no html, head or title: the policy has no place", "<plaintext>\r\n", "<plaintext>\r\n"},
  };
  PageOptions o = options("T \xe2\x80\x94");
  o.lang = "fr";
  for (const auto& c : cases) {
    // Only the beginning is compared, since the option lines follow in the finished page.
    const std::string finished = finish_page(c.page, "", o);
    EXPECT_EQ(finished.substr(0, c.begins.size()), c.begins) << c.name << "\n" << finished;
  }
}

TEST(PageFinish, EveryScriptAndStyleIsAllowedOnce) {
  // Covers a repeated script, a script with a src, a tag in capitals and tags with other
  // attributes.
  const std::string page =
      "<html><head><meta charset=\"UTF-8\"><style>a{}</style><STYLE media=print>b{}</STYLE>"
      "<script src=\"x.js\"></script><script>one()</script><script>one()</script>"
      "<script type=\"module\">two()</script></head><body><plaintext hidden>\r\n";
  const std::string finished = finish_page(page, "", options("T"));
  // Hashes stand in the order of the elements. The repeated one() gives one source, the script
  // with a src gives none, and the closing semicolon shows that nothing follows b{}.
  EXPECT_NE(finished.find("script-src " + sha256_source("one()") + " " + sha256_source("two()") +
                          "; style-src " + sha256_source("a{}") + " " + sha256_source("b{}") + ";"),
            std::string::npos)
      << finished;
}

// The resource lines follow the markup's <plaintext> tag: whatever they hold, even text that
// reads as markup, they are carried as they are and change nothing before them.
TEST(PageFinish, TheResourceLinesChangeNothingBeforeThem) {
  struct Case {
    const char* name;
    std::string page;
  };
  const Case cases[] = {
      {"the template set's page", kHead + kBody},
      {"without its last line end", kHead + "<body>\r\n<plaintext hidden>\r\ncellh=0.0333"},
      {"no lang, no charset", "<html><head><title>x</title><script>a()</script><plaintext>\n"},
  };
  // Read as markup, these lines would end the title and script, offer a second html tag and
  // charset, add a style to hash and open a comment without an end.
  const std::string markup_lines =
      "picture=</title></script><html lang=xx><head><meta charset=utf-8>\r\n"
      "document=<plaintext><style>b{}</style><!--\r\n";
  PageOptions o = options("Museum");
  o.lang = "de";
  for (const auto& c : cases) {
    // The same page without resource lines is the measure: its head must come out identical when
    // lines are present.
    const FinishedPage alone = finish_page_pieces(c.page, {}, o);
    const FinishedPage with = finish_page_pieces(c.page, {markup_lines, "", "picture=B\r\n"}, o);
    EXPECT_EQ(with.head, alone.head) << c.name;
    // The pieces come back one for one, the empty one included, neither joined nor dropped.
    EXPECT_EQ(with.lines, (std::vector<std::string>{markup_lines, "", "picture=B\r\n"})) << c.name;
    // The option lines end the head, before the resource lines.
    EXPECT_TRUE(with.head.ends_with("\nidleseconds=0\r\ntouch=0\r\niconlabels=1\r\n")) << c.name;
    EXPECT_EQ(with.tail, "") << c.name;
    EXPECT_EQ(with.joined(), alone.head + markup_lines + "picture=B\r\n") << c.name;
    EXPECT_EQ(with.size(), with.joined().size()) << c.name;
    EXPECT_EQ(with.head.back(), '\n') << c.name << ": the lines begin a line";
  }
  // A page that is left as it is gets no lines.
  const FinishedPage left = finish_page_pieces("<html><body>\r\n", {markup_lines}, o);
  // No option lines here either: the head is the input unchanged.
  EXPECT_EQ(left.head, "<html><body>\r\n");
  EXPECT_TRUE(left.lines.empty() && left.tail.empty());
}

TEST(PageFinish, WhetherTheFinishedPageEndsALine) {
  struct Case {
    std::string head;
    std::vector<std::string> lines;
    std::string tail;
    bool ends_line;
  };
  // The last byte that is not in an empty piece decides. With head "a" and the lines "b\n", "",
  // "", the search goes back over two empty pieces to the line end after b. An empty page counts
  // as ending a line, as text added to it would begin one.
  const Case cases[] = {
      {"", {}, "", true},
      {"a\r\n", {}, "", true},
      {"a", {}, "", false},
      {"a\n", {"b"}, "", false},
      {"a", {"b\n"}, "", true},
      {"a", {"b\n", "", ""}, "", true},
      {"a\n", {"", "b"}, "", false},
      {"a", {"b"}, "c\r\n", true},
      {"a\n", {"b\n"}, "c", false},
      {"a", {}, "c\n", true},
  };
  for (const auto& c : cases) {
    // Filled by position, so the order of head, lines and tail in FinishedPage matters here.
    const FinishedPage p{c.head, c.lines, c.tail};
    EXPECT_EQ(p.ends_line(), c.ends_line) << c.head << "|" << c.lines.size() << "|" << c.tail;
  }
}

TEST(PageFinish, HashesOfTheTextAsTheBrowserReadsIt) {
  EXPECT_EQ(csp_hash("", false), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // CR LF becomes one LF and so does a lone CR: the three line ends after a, b and c and the final
  // CR LF give four LF in all.
  EXPECT_EQ(csp_hash("a\r\nb\rc\n\r\n", false), csp_hash("a\nb\nc\n\n", false));
  // windows-1252: the euro sign is byte 0x80, é is 0xE9; the text is hashed as UTF-8.
  EXPECT_EQ(csp_hash("\x80\xe9", false), csp_hash("\xe2\x82\xac\xc3\xa9", true));
  // Byte 0x81 has no character in windows-1252 and is read as U+0081, which is C2 81 in UTF-8.
  EXPECT_EQ(csp_hash("\x81", false), csp_hash("\xc2\x81", true));
}

TEST(PageFinish, TitleText) {
  struct Case {
    std::string title;
    std::string text;
  };
  // Hex digits are written without leading zeros, so a tab becomes 9. The single quote stays as it
  // is, and a sequence cut off by the end of the text gives one U+FFFD, as a stray byte does.
  const Case cases[] = {
      {"Harbour museum", "Harbour museum"},
      {"<b> & \"x\" 'y'", "&lt;b&gt; &amp; &quot;x&quot; 'y'"},
      {"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80", "Caf&#xE9; &#x2014; &#x1F600;"},
      {"bad \xff byte, cut \xc3", "bad &#xFFFD; byte, cut &#xFFFD;"},
      {"tab\there", "tab&#x9;here"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_text(c.title), c.text) << c.title;
}

}  // namespace
}  // namespace qz::projectfile
