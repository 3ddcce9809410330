#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// PC Paintbrush (PCX) pictures as DOS programs wrote them, decoded to RGB pixels:
// - 1 to 4 bits a pixel in all, either packed in one plane (1, 2 or 4 bits a pixel) or in
//   bit planes (1 bit a pixel, 2 to 4 planes), coloured by the 16-entry palette of the header
//   (an all-black palette stands for the standard 16 PC colours; a one-bit picture whose two
//   entries are alike is black and white);
// - 8 bits a pixel in one plane, coloured by the 256-colour palette at the end of the file
//   (the byte 0x0C, then 768 bytes);
// - 24 bits a pixel in three planes of 8 bits (red, green, blue; a fourth plane is skipped);
// run-length encoded (encoding 1) or not encoded (0), any number of bytes per line that holds
// the line's pixels (extra bytes are padding). Runs may go on from one line to the next, as
// some writers make them.
namespace qz::projectfile {

struct RgbPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// Pictures larger than this many pixels are not decoded.
inline constexpr uint64_t kMaxPicturePixels = 4u << 20;

// What the header of a PCX file says of the memory decoding it takes: its pixels
// (width * height * 3 bytes) and the bytes its lines unpack to. False when the header is not
// one of a picture that decode_pcx decodes.
struct PcxSize {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t line_bytes = 0;
};
bool pcx_size(const uint8_t* bytes, size_t size, PcxSize& out);

// Decodes a whole PCX file. Returns false with `why` set when the picture cannot be decoded
// (not a PCX file, a form it does not know, data that stops short or a missing palette).
bool decode_pcx(const uint8_t* bytes, size_t size, RgbPicture& picture, std::string& why);
// The same with the room the picture's lines are unpacked into given, to be kept from one
// picture to the next (as is the room of `picture`'s pixels).
bool decode_pcx(const uint8_t* bytes, size_t size, RgbPicture& picture, std::string& why,
                std::vector<uint8_t>& lines);

}  // namespace qz::projectfile
