#include "tools/projectfile/import_naming.h"

#include <cstdio>
#include <set>

#include "tools/projectfile/cp437.h"

namespace qz::projectfile {
namespace {

constexpr std::string_view kUntitled = "Untitled";
constexpr size_t kMaxStemChars = 40;

// The letter that a letter and a combining accent after it make, as names written in
// decomposed form (as some systems keep file names) spell the accented letters of the code
// page; 0 when the code page has no such letter.
char32_t composed(char32_t base, char32_t accent) {
  struct Composition {
    char32_t base, accent, letter;
  };
  static constexpr Composition kTable[] = {
      {U'a', 0x300, 0xE0}, {U'a', 0x301, 0xE1}, {U'a', 0x302, 0xE2}, {U'a', 0x308, 0xE4},
      {U'a', 0x30A, 0xE5}, {U'c', 0x327, 0xE7}, {U'e', 0x300, 0xE8}, {U'e', 0x301, 0xE9},
      {U'e', 0x302, 0xEA}, {U'e', 0x308, 0xEB}, {U'i', 0x300, 0xEC}, {U'i', 0x301, 0xED},
      {U'i', 0x302, 0xEE}, {U'i', 0x308, 0xEF}, {U'n', 0x303, 0xF1}, {U'o', 0x300, 0xF2},
      {U'o', 0x301, 0xF3}, {U'o', 0x302, 0xF4}, {U'o', 0x308, 0xF6}, {U'u', 0x300, 0xF9},
      {U'u', 0x301, 0xFA}, {U'u', 0x302, 0xFB}, {U'u', 0x308, 0xFC}, {U'y', 0x308, 0xFF},
      {U'A', 0x308, 0xC4}, {U'A', 0x30A, 0xC5}, {U'C', 0x327, 0xC7}, {U'E', 0x301, 0xC9},
      {U'N', 0x303, 0xD1}, {U'O', 0x308, 0xD6}, {U'U', 0x308, 0xDC},
  };
  for (const Composition& c : kTable) {
    if (c.base == base && c.accent == accent) return c.letter;
  }
  return 0;
}

// The code page 437 byte of one character, or -1 when the code page lacks it.
int cp437_byte(char32_t c) {
  std::string utf8, bytes;
  append_utf8(utf8, c);
  char32_t unmapped = 0;
  if (!utf8_to_cp437(utf8, bytes, unmapped) || bytes.size() != 1) return -1;
  return static_cast<unsigned char>(bytes[0]);
}

// Bytes that end a text's line where the programs carry it (line ends, the DOS end of text)
// or that a document shows as something else (a tab).
bool breaks_text(int byte) { return byte == 0x09 || byte == 0x0A || byte == 0x0D || byte == 0x1A; }

std::string code_point(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The small letter of a code page 437 letter's character, as the hot keys compare them.
char32_t small_letter(char byte) {
  const char32_t c = cp437_char(static_cast<uint8_t>(byte));
  const bool capital = (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
                       (c >= 0x391 && c <= 0x3A9);
  return capital ? c + 0x20 : c;
}

char ascii_small(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The plain capital of a code page 437 letter (Ä is A, ç is C, ß is S), or 0.
char plain_capital(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 32);
  if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) return static_cast<char>(byte);
  // Bytes 0x80 to 0xA5: Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ á í ó ú ñ Ñ
  static constexpr char kPlain[] = "CUEAAAACEEEIIIAAEAAOOOUUYOU\0\0\0\0FAIOUNN";
  if (byte >= 0x80 && byte < 0x80 + sizeof kPlain - 1) return kPlain[byte - 0x80];
  if (byte == 0xE1) return 'S';  // ß
  return 0;
}

}  // namespace

EntryName entry_name(std::string_view file_name, bool is_folder) {
  EntryName out;
  std::string_view stem = file_name;
  if (!is_folder) {
    const size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot > 0) stem = stem.substr(0, dot);
  }
  size_t digits = 0;
  while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
  if (digits > 0 && digits < stem.size() && (stem[digits] == ' ' || stem[digits] == '_')) {
    out.numbered = true;
    size_t first = 0;
    while (first + 1 < digits && stem[first] == '0') ++first;
    out.number = std::string(stem.substr(first, digits - first));
    stem = stem.substr(digits + 1);
  }

  std::string bytes;
  bool malformed = false;
  // The characters left out, each once, in the order they stand: true for one that code page
  // 437 has but that would end the line the name is carried in.
  std::set<char32_t> left_out;
  std::vector<std::pair<char32_t, bool>> left_out_in_order;
  size_t pos = 0;
  while (pos < stem.size()) {
    char32_t c = 0;
    if (!next_utf8(stem, pos, c)) {
      malformed = true;
      continue;
    }
    // A letter with a combining accent after it.
    size_t after = pos;
    char32_t accent = 0;
    if (after < stem.size() && next_utf8(stem, after, accent) && accent >= 0x300 &&
        accent <= 0x36F) {
      if (const char32_t letter = composed(c, accent); letter != 0) {
        c = letter;
        pos = after;
      }
    }
    if (c == U'_') c = U' ';
    const bool control = c < 0x20 || c == 0x7F;
    const int byte = control ? -1 : cp437_byte(c);
    if (byte < 0 || breaks_text(byte)) {
      if (left_out.insert(c).second) left_out_in_order.emplace_back(c, control || byte >= 0);
      continue;
    }
    bytes += static_cast<char>(byte);
  }
  if (malformed) out.notes.push_back("its name holds bytes that are not UTF-8; they are left out");
  for (const auto& [c, breaks] : left_out_in_order) {
    out.notes.push_back(
        "its name's character " + code_point(c) +
        (breaks ? " would end the line the name is carried in" : " is not in code page 437") +
        " and is left out");
  }
  const size_t begin = bytes.find_first_not_of(' ');
  bytes = begin == std::string::npos ? ""
                                     : bytes.substr(begin, bytes.find_last_not_of(' ') + 1 - begin);
  if (bytes.empty())
    bytes = out.numbered && !out.number.empty() ? out.number : std::string(kUntitled);
  if (bytes.size() > kMaxItemNameChars) {
    out.notes.push_back("its name has " + std::to_string(bytes.size()) +
                        " characters; cut to the " + std::to_string(kMaxItemNameChars) +
                        " an item's name holds");
    bytes.resize(kMaxItemNameChars);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  }
  out.name = std::move(bytes);
  return out;
}

bool comes_before(const EntryName& a, std::string_view a_file_name, const EntryName& b,
                  std::string_view b_file_name) {
  if (a.numbered != b.numbered) return a.numbered;
  if (a.numbered && a.number != b.number) {
    if (a.number.size() != b.number.size()) return a.number.size() < b.number.size();
    return a.number < b.number;
  }
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_small(a.name[i]));
    const auto y = static_cast<unsigned char>(ascii_small(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a_file_name < b_file_name;
}

bool is_hot_key_letter(char byte) {
  const char32_t c = cp437_char(static_cast<uint8_t>(byte));
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x192 ||
         (c >= 0x391 && c <= 0x3C9);
}

std::vector<char> group_hot_keys(const std::vector<std::string>& names) {
  std::set<char32_t> taken;
  std::vector<char> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    char key = '\0';
    for (const char c : name) {
      if (!is_hot_key_letter(c) || !taken.insert(small_letter(c)).second) continue;
      key = c;
      break;
    }
    keys.push_back(key);
  }
  return keys;
}

namespace {

// The characters a WBS code may end in, in byte order: for small groups the letters and
// digits alone, which read best; for large ones every character that is safe there.
const std::string& narrow_code_characters() {
  static const std::string chars = [] {
    std::string s;
    for (char c = '1'; c <= '9'; ++c) s += c;
    for (char c = 'A'; c <= 'Z'; ++c) s += c;
    for (char c = 'a'; c <= 'z'; ++c) s += c;
    return s;
  }();
  return chars;
}

const std::string& wide_code_characters() {
  static const std::string chars = [] {
    std::string s;
    // '\' is left out: template sets that make file or folder names of screen names (PNL_ and
    // the code) would read it as a separator.
    for (int c = '1'; c <= '~'; ++c) {
      if (c != '\\') s += static_cast<char>(c);
    }
    for (int c = 0x80; c <= 0xFE; ++c) s += static_cast<char>(c);
    return s;
  }();
  return chars;
}

}  // namespace

size_t max_group_items() { return wide_code_characters().size(); }

std::string group_code_characters(size_t count) {
  if (count <= narrow_code_characters().size()) return narrow_code_characters().substr(0, count);
  if (count <= wide_code_characters().size()) return wide_code_characters().substr(0, count);
  return "";
}

std::string file_stem(std::string_view cp437_name) {
  std::string stem;
  for (const char c : cp437_name) {
    const char plain = plain_capital(static_cast<uint8_t>(c));
    if (plain != 0) {
      stem += plain;
    } else if (!stem.empty() && stem.back() != '_') {
      stem += '_';
    }
  }
  while (!stem.empty() && stem.back() == '_') stem.pop_back();
  if (stem.size() > kMaxStemChars) {
    stem.resize(kMaxStemChars);
    while (!stem.empty() && stem.back() == '_') stem.pop_back();
  }
  return stem.empty() ? "ITEM" : stem;
}

std::string FileNames::take(const std::string& folder, const std::string& stem,
                            const std::string& ext) {
  for (size_t n = 1;; ++n) {
    const std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
    std::string base = stem;
    const size_t fixed = folder.size() + suffix.size() + ext.size();
    if (fixed + base.size() > max_chars_) base.resize(max_chars_ > fixed ? max_chars_ - fixed : 0);
    while (!base.empty() && base.back() == '_') base.pop_back();
    if (base.empty()) base = "I";
    const std::string name = folder + base + suffix + ext;
    if (taken_.emplace(name, true).second) return name;
  }
}

MappedText text_to_cp437(std::string_view text) {
  MappedText out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark
  std::string bytes;
  bytes.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    if (!next_utf8(text, pos, c)) {
      out.utf8 = false;
      break;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      continue;
    }
    size_t after = pos;
    char32_t accent = 0;
    if (after < text.size() && next_utf8(text, after, accent) && accent >= 0x300 &&
        accent <= 0x36F) {
      if (const char32_t letter = composed(c, accent); letter != 0) {
        c = letter;
        pos = after;
      }
    }
    const int byte = cp437_byte(c);
    if (byte < 0 || breaks_text(byte)) {
      // Lacking, or a picture that stands for a byte a document reads as a line end, a tab or
      // the end of its text.
      bytes += '?';
      ++out.replaced;
    } else {
      bytes += static_cast<char>(byte);
    }
  }
  if (!out.utf8) {
    out.bytes = std::string(text);
    out.replaced = 0;
    return out;
  }
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace qz::projectfile
