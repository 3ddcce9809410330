#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/projectfile/page_options.h"

// The page that build writes: the generator's page, finished for the browser. A page of the
// HTML template set ends its markup with a "<plaintext" tag, after which the browser reads
// everything as plain text; the finished page gets
//   - the title of the options, as character references, in its <title> element, and their
//     language in the lang attribute of its <html> tag;
//   - a Content-Security-Policy <meta> tag after its charset declaration (or its <head> tag)
//     that allows nothing but its own <script> and <style> elements, by the SHA-256 hashes of
//     their text as the browser reads it, and images from data: URLs;
//   - after the generator's lines, the option data lines the page's script reads, then the
//     resource lines (the screen size, pictures and documents):
//       idleseconds=120
//       touch=1
//       iconlabels=0
// A page without the tag is returned as it is: lines added to it might be read as markup.
namespace qz::projectfile {

std::string finish_page(std::string page, const std::string& resource_lines,
                        const PageOptions& options);

// The finished page in the pieces it is written in, one after the other: the page with its
// markup finished and the option data lines, the pieces of the resource lines, and a tail
// (empty here; the writer of the page ends it there). The resource
// lines, which are most of a page of pictures, are taken as they are and not copied.
struct FinishedPage {
  std::string head;
  std::vector<std::string> lines;
  std::string tail;

  size_t size() const;
  // Whether the page is empty or its last byte is a line end.
  bool ends_line() const;
  std::string joined() const;
};

// What finish_page makes, in its pieces.
FinishedPage finish_page_pieces(std::string page, std::vector<std::string> resource_lines,
                                const PageOptions& options);

// The text of a page's title element for `title` (UTF-8): ASCII as it is, '&', '<', '>' and
// '"' and every other character as a character reference, so that it reads the same whatever
// the page's charset; a malformed sequence becomes U+FFFD.
std::string html_text(std::string_view title);

// 'sha256-...' of one element's text as it stands in the page: the browser reads CR LF and a
// lone CR as LF, and hashes the text as UTF-8; `utf8_page` says whether the page's bytes are
// UTF-8 or, as the page declares by default, windows-1252.
std::string csp_hash(std::string_view element_text, bool utf8_page);

// The SHA-256 of the bytes in base64, as a policy names a script or a style: "'sha256-...'".
std::string policy_hash(const std::string& bytes);

}  // namespace qz::projectfile
