#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text fields hold bytes of the DOS code page 437. A description shows them as Unicode text in
// UTF-8: bytes 0x00 to 0x7F stand for the same ASCII characters, bytes 0x80 to 0xFF for the
// accented letters, box-drawing and other characters of the code page. On input, the pictures
// that a DOS screen shows for bytes 0x01 to 0x1F and 0x7F (☺ … ▼, ⌂) stand for those bytes too.
namespace qz::projectfile {

// The Unicode character of one code page 437 byte.
char32_t cp437_char(uint8_t byte);

// Every character that utf8_to_cp437 takes but NUL: those of bytes 0x01 to 0xFF, then the
// pictures of the low bytes.
std::u32string cp437_characters();

// Decodes the UTF-8 character at text[pos] (pos < text.size()) into `c` and advances pos past
// it; false, with pos just past the first byte, for a byte that begins no well-formed
// character (an overlong form, a surrogate, beyond U+10FFFF, a cut sequence).
bool next_utf8(std::string_view text, size_t& pos, char32_t& c);

// Appends the character as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The bytes as UTF-8 text.
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 text as code page 437 bytes. Returns false when the text is not well-formed UTF-8 or
// holds a character that the code page lacks; `unmapped` is then that character (or U+FFFD for
// a malformed sequence).
bool utf8_to_cp437(std::string_view utf8, std::string& bytes, char32_t& unmapped);

}  // namespace qz::projectfile
