/*
 * Converts text between code page 437 bytes and UTF-8, with single Unicode code points as the step
 * between. On the way out, cp437_to_utf8 looks each byte up with cp437_char and append_utf8
 * encodes it. On the way in, utf8_to_cp437 takes one character at a time from next_utf8 and
 * searches the same table backwards, then the pictures. The tables are constant and nothing is
 * kept between calls.
 */
#include "tools/projectfile/cp437.h"

#include <array>

namespace qz::projectfile {
namespace {

// Bytes 0x80 to 0xFF of code page 437.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The pictures that code page 437 shows for bytes 0x01 to 0x1F (and 0x7F, the house), as a
// DOS screen shows them: a description may write a byte of a text field either way. The
// description writer writes the ASCII control characters, so such a byte reads back the same.
constexpr std::array<char16_t, 31> kLowPictures = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Stands apart from kLowPictures, where index + 1 is the byte: 0x7F does not follow on from 0x1F.
constexpr char16_t kHousePicture = 0x2302;

}  // namespace

// The lead byte's top bits give the number of continuation bytes, its low bits the start of the
// value. On failure `c` may hold a partly built value.
bool next_utf8(std::string_view text, size_t& pos, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) {
    c = lead;
    return true;
  }
  size_t more;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    c = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    c = lead & 0x07u;
  } else {
    return false;
  }
  // `pos` takes the value of `at` only on success, so a caller that goes on after a failure
  // resumes at the byte after the lead.
  size_t at = pos;
  for (size_t i = 0; i < more; ++i, ++at) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return false;
    c = (c << 6) | (static_cast<unsigned char>(text[at]) & 0x3Fu);
  }
  // Indexed by the count of continuation bytes: the smallest value that needs that many. C0 AF
  // decodes to 0x2F, below 0x80, so it is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  pos = at;
  return true;
}

// The caller must pass a valid code point, as surrogates and values past 0x10FFFF are not checked
// for. Example: 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t cp437_char(uint8_t byte) { return byte < 0x80 ? byte : kHighHalf[byte - 0x80]; }

std::u32string cp437_characters() {
  std::u32string chars;
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int b = 1; b < 256; ++b) chars += cp437_char(static_cast<uint8_t>(b));
  for (const char16_t c : kLowPictures) chars += c;
  chars += kHousePicture;
  return chars;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // A lower bound only: each byte from 0x80 up becomes two or three bytes of UTF-8.
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, cp437_char(static_cast<uint8_t>(b)));
  return out;
}

// On failure `bytes` keeps what was converted before the bad character; on success `unmapped` is
// left as it was.
bool utf8_to_cp437(std::string_view utf8, std::string& bytes, char32_t& unmapped) {
  bytes.clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = 0;
    if (!next_utf8(utf8, pos, c)) {
      unmapped = 0xFFFD;
      return false;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
      continue;
    }
    // The index found gives the byte: U+20A7 is at index 30, so it becomes 0x80 + 30 = 0x9E.
    size_t i = 0;
    while (i < kHighHalf.size() && kHighHalf[i] != c) ++i;
    if (i < kHighHalf.size()) {
      bytes += static_cast<char>(0x80 + i);
      continue;
    }
    size_t low = 0;
    while (low < kLowPictures.size() && kLowPictures[low] != c) ++low;
    // The first picture stands for byte 1, not 0, hence the added 1: U+266A at index 12 becomes
    // 0x0D.
    if (low < kLowPictures.size()) {
      bytes += static_cast<char>(0x01 + low);
    } else if (c == kHousePicture) {
      bytes += '\x7F';
    } else {
      unmapped = c;
      return false;
    }
  }
  return true;
}

}  // namespace qz::projectfile
