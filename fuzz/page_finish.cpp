// Pages of any template set, as projectfile build finishes them: the input is the generated
// page and, after the part separator, a title. A page is either left as it is or ends with the
// option lines and the resource lines; a title becomes text of printable ASCII that no markup
// can come of.
#include "tools/projectfile/page_finish.h"

#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"

using qz::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = qz::fuzzing::split_parts(data, size, 2);
  qz::projectfile::PageOptions options;
  if (!parts[1].empty()) options.title = parts[1];
  options.lang = "de";
  const std::string finished = qz::projectfile::finish_page(parts[0], "picture=A\r\n", options);
  const std::string end = "idleseconds=0\r\ntouch=0\r\niconlabels=1\r\npicture=A\r\n";
  // (A finished page may be shorter: a lang value that ran on is replaced by the tag.)
  check(finished == parts[0] ||
            (finished.size() >= end.size() &&
             finished.compare(finished.size() - end.size(), end.size(), end) == 0),
        "a page is left as it is or gets the lines at its end");
  for (const char c : qz::projectfile::html_text(parts[1])) {
    check(c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '"', "a title is plain text");
  }
  return 0;
}
