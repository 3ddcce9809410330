#include "tools/projectfile/page_finish.h"

#include <nettle/sha2.h>

#include <cstdint>
#include <vector>

#include "tools/projectfile/cp437.h"
#include "tools/projectfile/page_resources.h"

namespace qz::projectfile {
namespace {

constexpr size_t npos = std::string::npos;

// windows-1252 bytes 0x80 to 0x9F as the browser decodes them (the five unassigned ones as the
// C1 control of the same number).
constexpr char32_t kW1252High[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The first `what` at or after `from` and before `end`, in either case.
size_t find_ci(std::string_view text, std::string_view what, size_t from, size_t end) {
  if (end > text.size()) end = text.size();
  for (size_t i = from; i + what.size() <= end; ++i) {
    size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == what[k]) ++k;
    if (k == what.size()) return i;
  }
  return npos;
}

// The '>' that ends the tag that starts at `at`; quoted attribute values may hold '>'.
size_t tag_end(std::string_view text, size_t at) {
  char quote = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return npos;
}

// A start tag of the page's markup: its name in small letters, where it begins ('<') and
// ends ('>'), and for an element whose text is not markup (script, style, title...) where
// that text ends (the '<' of its end tag).
struct Tag {
  std::string name;
  size_t begin = npos;
  size_t end = npos;
  size_t text_end = npos;
};

bool raw_text(const std::string& name) {
  for (const char* n : {"script", "style", "title", "textarea", "noscript", "xmp", "iframe",
                        "noembed", "noframes"}) {
    if (name == n) return true;
  }
  return false;
}

// The start tags of the page as the browser's parser meets them, up to and with the first
// <plaintext> tag: comments and the text of script, style and title elements are passed
// over, so a "<plaintext" in a script's comment is no tag. Empty when the markup has no
// <plaintext> tag.
std::vector<Tag> markup_tags(std::string_view page) {
  std::vector<Tag> tags;
  for (size_t i = page.find('<'); i != npos; i = page.find('<', i)) {
    if (page.compare(i, 4, "<!--") == 0) {
      const size_t close = page.find("-->", i + 4);
      if (close == npos) break;
      i = close + 3;
      continue;
    }
    size_t k = i + 1;
    while (k < page.size() &&
           ((page[k] >= 'a' && page[k] <= 'z') || (page[k] >= 'A' && page[k] <= 'Z') ||
            (page[k] >= '0' && page[k] <= '9'))) {
      ++k;
    }
    if (k == i + 1 || !(k < page.size() && (space(page[k]) || page[k] == '>' || page[k] == '/'))) {
      ++i;
      continue;
    }
    Tag tag;
    for (size_t n = i + 1; n < k; ++n) tag.name += lower(page[n]);
    tag.begin = i;
    tag.end = tag_end(page, i);
    if (tag.end == npos) break;
    i = tag.end + 1;
    if (tag.name == "plaintext") {
      tags.push_back(tag);
      return tags;
    }
    if (raw_text(tag.name)) {
      tag.text_end = find_ci(page, "</" + tag.name, i, page.size());
      if (tag.text_end == npos) break;
      i = tag.text_end;
    }
    tags.push_back(std::move(tag));
  }
  return {};
}

// An attribute of a tag: where its value begins and ends, quotes included; an attribute
// without a value has an empty range after its name.
struct Attribute {
  size_t value_begin = npos;
  size_t value_end = npos;
};

Attribute find_attribute(std::string_view text, const Tag& tag, std::string_view name) {
  const size_t end = tag.end;
  size_t i = tag.begin + 1 + tag.name.size();
  while (i < end) {
    while (i < end && (space(text[i]) || text[i] == '/')) ++i;
    const size_t name_begin = i;
    while (i < end && !space(text[i]) && text[i] != '=' && text[i] != '/') ++i;
    const size_t name_end = i;
    if (name_end == name_begin) break;
    while (i < end && space(text[i])) ++i;
    Attribute found;
    if (i < end && text[i] == '=') {
      ++i;
      while (i < end && space(text[i])) ++i;
      found.value_begin = i;
      if (i < end && (text[i] == '"' || text[i] == '\'')) {
        const size_t close = text.find(text[i], i + 1);
        i = close == npos || close > end ? end : close + 1;
      } else {
        while (i < end && !space(text[i])) ++i;
      }
      found.value_end = i;
    } else {
      found.value_begin = found.value_end = name_end;
    }
    if (name_end - name_begin == name.size() &&
        find_ci(text, name, name_begin, name_end) == name_begin) {
      return found;
    }
  }
  return {};
}

std::string attribute_value(std::string_view text, const Attribute& a) {
  if (a.value_begin == npos) return "";
  std::string_view v = text.substr(a.value_begin, a.value_end - a.value_begin);
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
    v.remove_prefix(1);
    if (!v.empty() && (v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
  }
  std::string out;
  for (const char c : v) out += lower(c);
  return out;
}

const Tag* first_tag(const std::vector<Tag>& tags, std::string_view name) {
  for (const auto& t : tags) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The line end the page uses after position `at`: CR LF or LF.
std::string_view line_end_after(std::string_view page, size_t at) {
  const size_t lf = page.find('\n', at);
  return lf != npos && lf > 0 && page[lf - 1] == '\r' ? "\r\n" : "\n";
}

// Where the policy goes: after the charset declaration when that comes before the first
// script or style, or else after the <head> tag when that does; npos when neither does.
size_t policy_place(std::string_view page, const std::vector<Tag>& tags) {
  const Tag* head = nullptr;
  for (const auto& t : tags) {
    if (t.name == "script" || t.name == "style" || t.name == "plaintext") break;
    if (t.name == "meta" && find_attribute(page, t, "charset").value_begin != npos) {
      return t.end + 1;
    }
    if (t.name == "head" && head == nullptr) head = &t;
  }
  return head == nullptr ? npos : head->end + 1;
}

bool page_is_utf8(std::string_view page, const std::vector<Tag>& tags) {
  for (const auto& t : tags) {
    if (t.name != "meta") continue;
    const Attribute charset = find_attribute(page, t, "charset");
    if (charset.value_begin != npos) {
      const std::string v = attribute_value(page, charset);
      return v == "utf-8" || v == "utf8";
    }
  }
  return false;
}

// The 'sha256-...' sources of every inline element `name` (script or style), each once.
std::vector<std::string> element_hashes(std::string_view page, const std::vector<Tag>& tags,
                                        bool utf8, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& t : tags) {
    if (t.name != name) continue;
    // A script that loads its code from elsewhere has no text to allow.
    if (name == "script" && find_attribute(page, t, "src").value_begin != npos) continue;
    const std::string hash = csp_hash(page.substr(t.end + 1, t.text_end - t.end - 1), utf8);
    bool seen = false;
    for (const auto& h : out) seen = seen || h == hash;
    if (!seen) out.push_back(hash);
  }
  return out;
}

}  // namespace

std::string html_text(std::string_view title) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < title.size();) {
    char32_t c = 0;
    if (!next_utf8(title, i, c)) c = 0xFFFD;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::string hex;
      for (char32_t n = c; n != 0 || hex.empty(); n >>= 4) hex.insert(hex.begin(), kHex[n & 15]);
      out += "&#x" + hex + ";";
    }
  }
  return out;
}

std::string csp_hash(std::string_view element_text, bool utf8_page) {
  std::string text;
  text.reserve(element_text.size());
  for (size_t i = 0; i < element_text.size(); ++i) {
    const auto b = static_cast<unsigned char>(element_text[i]);
    if (b == '\r') {
      text += '\n';
      if (i + 1 < element_text.size() && element_text[i + 1] == '\n') ++i;
    } else if (b < 0x80 || utf8_page) {
      text += static_cast<char>(b);
    } else {
      append_utf8(text, b < 0xA0 ? kW1252High[b - 0x80] : static_cast<char32_t>(b));
    }
  }
  return policy_hash(text);
}

std::string policy_hash(const std::string& bytes) {
  struct sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  return "'sha256-" + base64(digest, sizeof digest) + "'";
}

namespace {

// Finishes the markup of `page` in place: its title, its language and its policy, one change
// at a time, each from a fresh reading of the markup it changes. With `before_lines`, `page` is
// the part before lines that follow it, and a reading that finds no <plaintext> tag in it
// (which would read on into those lines) stops the changes: false, with the page part-way.
bool finish_markup(std::string& page, const PageOptions& options, bool before_lines) {
  if (options.title) {
    const std::vector<Tag> tags = markup_tags(page);
    if (before_lines && tags.empty()) return false;
    if (const Tag* title = first_tag(tags, "title")) {
      page.replace(title->end + 1, title->text_end - title->end - 1, html_text(*options.title));
    }
  }
  {
    const std::vector<Tag> tags = markup_tags(page);
    if (before_lines && tags.empty()) return false;
    if (const Tag* html = first_tag(tags, "html")) {
      const Attribute lang = find_attribute(page, *html, "lang");
      // The tag is checked to be letters, digits and '-', so it stands in quotes as it is.
      const std::string value = "\"" + options.lang + "\"";
      if (lang.value_begin == npos) {
        page.insert(html->begin + 5, " lang=" + value);
      } else if (lang.value_begin == lang.value_end) {
        page.insert(lang.value_end, "=" + value);
      } else {
        page.replace(lang.value_begin, lang.value_end - lang.value_begin, value);
      }
    }
  }

  const std::vector<Tag> tags = markup_tags(page);
  if (before_lines && tags.empty()) return false;
  const size_t place = policy_place(page, tags);
  if (place == npos) return true;
  const bool utf8 = page_is_utf8(page, tags);
  std::string policy = "default-src 'none'";
  const auto directive = [&policy](const char* name, const std::vector<std::string>& hashes) {
    if (hashes.empty()) return;
    policy += std::string("; ") + name;
    for (const auto& h : hashes) policy += " " + h;
  };
  directive("script-src", element_hashes(page, tags, utf8, "script"));
  directive("style-src", element_hashes(page, tags, utf8, "style"));
  policy += "; img-src data:; base-uri 'none'; form-action 'none'";
  const std::string_view end = line_end_after(page, place);
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">";
  size_t at = place;
  // On a line of its own: after the line end that follows the tag before it, or with one.
  if (page.compare(at, end.size(), end) == 0) {
    at += end.size();
    meta += end;
  } else {
    meta = std::string(end) + meta;
  }
  page.insert(at, meta);
  return true;
}

}  // namespace

size_t FinishedPage::size() const {
  size_t size = head.size() + tail.size();
  for (const std::string& piece : lines) size += piece.size();
  return size;
}

bool FinishedPage::ends_line() const {
  if (!tail.empty()) return tail.back() == '\n';
  for (auto piece = lines.rbegin(); piece != lines.rend(); ++piece) {
    if (!piece->empty()) return piece->back() == '\n';
  }
  return head.empty() || head.back() == '\n';
}

std::string FinishedPage::joined() const {
  std::string page;
  page.reserve(size());
  page += head;
  for (const std::string& piece : lines) page += piece;
  page += tail;
  return page;
}

FinishedPage finish_page_pieces(std::string page, std::vector<std::string> resource_lines,
                                const PageOptions& options) {
  FinishedPage out;
  if (markup_tags(page).empty()) {
    out.head = std::move(page);
    return out;
  }
  if (!page.empty() && page.back() != '\n') page += "\r\n";
  // The options before the pictures and documents: the page shows its first screen as soon
  // as it has read them, without waiting for the pictures of other screens.
  page += "idleseconds=" + std::to_string(options.idle_seconds) + "\r\n";
  page += std::string("touch=") + (options.touch ? "1" : "0") + "\r\n";
  page += std::string("iconlabels=") + (options.icon_labels ? "1" : "0") + "\r\n";
  // The markup ends with the <plaintext> tag, before the lines: a reading of it that finds
  // the tag reads nothing after it, and so the lines (most of the page) need not be moved
  // with every change. Should a change leave no <plaintext> tag to be found, the page is
  // finished whole, as its markup is then read on into the lines.
  std::string generated = page;
  if (finish_markup(page, options, true)) {
    out.head = std::move(page);
    out.lines = std::move(resource_lines);
    return out;
  }
  for (const std::string& piece : resource_lines) generated += piece;
  finish_markup(generated, options, false);
  out.head = std::move(generated);
  return out;
}

std::string finish_page(std::string page, const std::string& resource_lines,
                        const PageOptions& options) {
  return finish_page_pieces(std::move(page), {resource_lines}, options).joined();
}

}  // namespace qz::projectfile
