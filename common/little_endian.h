/*
 * Reads and writes 16-bit and 32-bit integers one byte at a time, so the result depends neither on
 * the host's byte order nor on alignment. The signed forms go through the unsigned ones and keep
 * the bit pattern: FB FF is 65531 unsigned and -5 signed. Offsets are not checked against the
 * buffer's length.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Little-endian integers of the project files, read and written byte by byte at an offset.
namespace qz {

inline uint16_t get_u16(const uint8_t* p, size_t off) {
  return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}
inline int16_t get_i16(const uint8_t* p, size_t off) {
  return static_cast<int16_t>(get_u16(p, off));
}
inline uint32_t get_u32(const uint8_t* p, size_t off) {
  // The bytes are widened before shifting, since a byte of 0x80 or more shifted by 24 as an int
  // would run into the sign bit.
  return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
         (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}
inline int32_t get_i32(const uint8_t* p, size_t off) {
  return static_cast<int32_t>(get_u32(p, off));
}
inline void put_u16(uint8_t* p, size_t off, uint16_t v) {
  p[off] = static_cast<uint8_t>(v);
  p[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(uint8_t* p, size_t off, uint32_t v) {
  // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_i16(uint8_t* p, size_t off, int16_t v) {
  put_u16(p, off, static_cast<uint16_t>(v));
}
inline void put_i32(uint8_t* p, size_t off, int32_t v) {
  put_u32(p, off, static_cast<uint32_t>(v));
}

}  // namespace qz
