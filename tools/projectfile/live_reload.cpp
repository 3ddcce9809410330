/*
 * Adds a script to a copy of a page that reloads it after a good rebuild and shows the messages of
 * a failed one. with_live_reload builds the script, inserts it, and then edits the page's own
 * policy so that the browser runs it and lets it connect. The policy carries a hash of the
 * script's exact text, so the text hashed and the text inserted must be the same string.
 */
#include "tools/projectfile/live_reload.h"

#include <vector>

#include "tools/projectfile/page_finish.h"

namespace qz::projectfile {
namespace {

// Compared byte for byte: a policy tag written with other spacing, case or attribute order is not
// found and stays unchanged.
constexpr std::string_view kPolicyMeta = "<meta http-equiv=\"Content-Security-Policy\" content=\"";

// The script's text, with the build's number in it.
std::string reload_script(uint64_t generation) {
  // Lines here must end in LF alone. An HTML parser turns CR LF into LF, and the browser would
  // then hash a different text than policy_hash did. The build number also goes into the events
  // address as `since`.
  return "\n(function () {\n"
         "  var built = " +
         std::to_string(generation) +
         ", box = null;\n"
         "  function show(messages) {\n"
         "    if (!box) {\n"
         "      box = document.createElement(\"div\");\n"
         "      box.setAttribute(\"role\", \"alert\");\n"
         "      var s = box.style;\n"
         "      s.position = \"fixed\"; s.left = \"0\"; s.right = \"0\"; s.bottom = \"0\";\n"
         "      s.zIndex = \"2147483647\"; s.maxHeight = \"50%\"; s.overflow = \"auto\";\n"
         "      s.margin = \"0\"; s.padding = \"12px\"; s.background = \"#400\";\n"
         "      s.color = \"#fff\"; s.font = \"16px monospace\"; s.whiteSpace = \"pre-wrap\";\n"
         "      document.body.appendChild(box);\n"
         "    }\n"
         "    box.textContent = \"The last edit did not build; this is the last good page.\\n\" +\n"
         "      messages.join(\"\\n\");\n"
         "  }\n"
         "  var events = new EventSource(\"/_qz/events?since=\" + built);\n"
         "  events.addEventListener(\"reload\", function () { events.close(); "
         "location.reload(); });\n"
         "  events.addEventListener(\"failed\", function (e) { show(JSON.parse(e.data)); });\n"
         "})();\n";
}

// Adds `source` to the directive `name` of a policy, or the directive when it is missing.
std::string with_source(std::string policy, const std::string& name, const std::string& source) {
  size_t at = 0;
  while (at < policy.size()) {
    size_t end = policy.find(';', at);
    if (end == std::string::npos) end = policy.size();
    size_t start = policy.find_first_not_of(' ', at);
    // The character after the name must be a blank or the directive's end, otherwise "script-src"
    // would match "script-src-elem". For a blank piece after a last ';', `start` is npos and fails
    // the first test.
    if (start < end && policy.compare(start, name.size(), name) == 0 &&
        (start + name.size() == end || policy[start + name.size()] == ' ')) {
      // Steps back over blanks before the ';' so that the source follows the last one directly:
      // "connect-src 'none';" becomes "connect-src 'none' 'self';".
      size_t last = end;
      while (last > start && policy[last - 1] == ' ') --last;
      policy.insert(last, " " + source);
      return policy;
    }
    at = end + 1;
  }
  if (!policy.empty() && policy.back() != ';') policy += ";";
  return policy + " " + name + " " + source;
}

}  // namespace

std::string with_live_reload(const std::string& page, uint64_t generation) {
  const std::string script = reload_script(generation);
  // The CR LF stands after the closing tag, outside the hashed text.
  const std::string element = "<script>" + script + "</script>\r\n";
  std::string out = page;
  // In the head, before anything that could be read as plain text.
  size_t at = out.find("</head>");
  // A page without a head gets the script before its <plaintext>, since nothing after that tag is
  // parsed as markup. With neither, it goes at the very start.
  if (at == std::string::npos) at = out.find("<plaintext");
  if (at == std::string::npos) at = 0;
  out.insert(at, element);
  const size_t meta = out.find(kPolicyMeta);
  // Only a policy before the script is edited. The insertion at `at` did not move it, so its
  // offsets still hold.
  if (meta != std::string::npos && meta < at) {
    const size_t from = meta + kPolicyMeta.size();
    const size_t to = out.find('"', from);
    if (to != std::string::npos) {
      std::string policy = out.substr(from, to - from);
      policy = with_source(policy, "script-src", policy_hash(script));
      policy = with_source(policy, "connect-src", "'self'");
      out.replace(from, to - from, policy);
    }
  }
  return out;
}

// This page has no policy, so with_live_reload only inserts the script before </head>.
std::string waiting_page(uint64_t generation) {
  return with_live_reload(
      "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
      "<title>Preview</title>\r\n</head>\r\n<body>\r\n<main>\r\n<h1>No page yet</h1>\r\n"
      "<p>The description has not built yet. This page follows the first edit that builds."
      "</p>\r\n</main>\r\n</body>\r\n</html>\r\n",
      generation);
}

}  // namespace qz::projectfile
