/*
 * Builds PCX files in memory from a description of their pixels, decodes them and compares the
 * colours, or the reason for a refusal, with what is expected. A PcxForm is turned into bytes by
 * write_pcx, which run-length encodes through append_encoded, and decode_pcx reads those bytes
 * back. The cases of forms() serve both the round trip and the test of cut files. The tests of
 * refusals start from a valid file and overwrite a few bytes at fixed offsets, so the rest of the
 * file stays well formed.
 */
#include "tools/projectfile/pcx_picture.h"

#include <gtest/gtest.h>

#include <array>

#include "common/little_endian.h"

namespace qz::projectfile {
namespace {

using Rgb = std::array<uint8_t, 3>;

// A PCX file written as DOS programs wrote them: the header, then each line plane by plane,
// `bytes_per_line` bytes a plane, run-length encoded or not.
struct PcxForm {
  uint8_t bits = 1;
  uint8_t planes = 1;
  uint16_t width = 0, height = 0;
  uint16_t bytes_per_line = 0;  // 0: the fewest that hold a line, made even
  bool encoded = true;
  uint8_t version = 5;
  // Left empty, the header palette stays all zero, which is how the fallback palettes are reached.
  std::vector<Rgb> palette;  // 16 entries go in the header; 256 after the data
  // The pixels: palette indices, or for 24 bits the colours themselves.
  std::vector<unsigned> indices;
  // When this is not empty, the round trip takes its expected pixels from here and not from the
  // palette.
  std::vector<Rgb> colours;
};

// Writes one line as runs: three bytes of 5 and then a 0xC1 become C3 05 C1 C1. Runs end with the
// line, since each call sees only one.
void append_encoded(std::vector<uint8_t>& out, const std::vector<uint8_t>& line, bool encoded) {
  if (!encoded) {
    out.insert(out.end(), line.begin(), line.end());
    return;
  }
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    // A lone byte with its two top bits set would be read as a run count, so it is written as a
    // run of one. The count has six bits, hence the limit of 63 above.
    if (run > 1 || (line[i] & 0xC0) == 0xC0) {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
    }
    out.push_back(line[i]);
    i += run;
  }
}

// Needs a width and height of at least 1 and width * height entries in `indices`, or in `colours`
// for 8 bits in three or four planes; shorter vectors would be read past their end.
std::vector<uint8_t> write_pcx(const PcxForm& f) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;
  out[1] = f.version;
  out[2] = f.encoded ? 1 : 0;
  out[3] = f.bits;
  put_u16(out.data(), 4, 10);  // a picture need not start at 0
  put_u16(out.data(), 6, 20);
  // The edges are inclusive: a width of 13 gives a right edge of 22, and the decoder gets back 22
  // - 10 + 1 = 13.
  put_u16(out.data(), 8, static_cast<uint16_t>(10 + f.width - 1));
  put_u16(out.data(), 10, static_cast<uint16_t>(20 + f.height - 1));
  out[65] = f.planes;
  uint16_t bpl = f.bytes_per_line;
  // Rounds up to whole bytes, then to an even number: 17 pixels of 1 bit need 3 bytes and take 4.
  if (bpl == 0) bpl = static_cast<uint16_t>(((f.width * f.bits + 7) / 8 + 1) / 2 * 2);
  put_u16(out.data(), 66, bpl);
  if (f.palette.size() <= 16) {
    for (size_t i = 0; i < f.palette.size(); ++i) {
      for (size_t c = 0; c < 3; ++c) out[16 + i * 3 + c] = f.palette[i][c];
    }
  }
  for (unsigned y = 0; y < f.height; ++y) {
    std::vector<uint8_t> line;
    for (unsigned p = 0; p < f.planes; ++p) {
      std::vector<uint8_t> plane(bpl, 0);
      for (unsigned x = 0; x < f.width; ++x) {
        const size_t at = static_cast<size_t>(y) * f.width + x;
        if (f.bits == 8 && f.planes >= 3) {
          // The fourth plane holds 0x77 for each pixel, data that must not show in the decoded
          // colours.
          plane[x] = p < 3 ? f.colours[at][p] : 0x77;
        } else if (f.bits == 8) {
          plane[x] = static_cast<uint8_t>(f.indices[at]);
        } else {
          // Plane p takes the index's bits from p * bits up, so index 6 in four planes gives 0, 1,
          // 1, 0. Within a byte the leftmost pixel has the highest bits: at 1 bit, pixel 9 goes to
          // byte 1, shifted left by 6.
          const unsigned value = (f.indices[at] >> (p * f.bits)) & ((1u << f.bits) - 1);
          const size_t bit = static_cast<size_t>(x) * f.bits;
          plane[bit / 8] |= static_cast<uint8_t>(value << (8 - f.bits - bit % 8));
        }
      }
      line.insert(line.end(), plane.begin(), plane.end());
    }
    // The planes are joined before encoding, so a run may pass from one plane to the next within a
    // line.
    append_encoded(out, line, f.encoded);
  }
  if (f.palette.size() > 16) {
    out.push_back(0x0C);
    // The decoder finds the palette by counting 769 bytes back from the end, so a shorter list is
    // filled up with black to the full 256 entries.
    for (size_t i = 0; i < 256; ++i) {
      for (size_t c = 0; c < 3; ++c) out.push_back(i < f.palette.size() ? f.palette[i][c] : 0);
    }
  }
  return out;
}

// Green drops by 7 modulo 256, so up to 256 entries all differ, even where red repeats: entries 0
// and 16 both have red 3, but green 255 and 143. The first two entries differ too, so neither
// fallback palette is triggered.
std::vector<Rgb> ramp(size_t n) {
  std::vector<Rgb> p;
  for (size_t i = 0; i < n; ++i) {
    p.push_back({static_cast<uint8_t>(i * 16 + 3), static_cast<uint8_t>(255 - i * 7),
                 static_cast<uint8_t>(i * 3 % 256)});
  }
  return p;
}

// Indices that use every colour the form has, in a pattern that differs from line to line.
std::vector<unsigned> pattern(unsigned width, unsigned height, unsigned colours) {
  // Row by row, as write_pcx reads them; the modulo keeps each index inside a palette of `colours`
  // entries.
  std::vector<unsigned> v;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) v.push_back((x * 7 + y * 3 + x / 4) % colours);
  }
  return v;
}

struct FormCase {
  const char* name;
  PcxForm form;
};

// The widths leave unused bits or padding bytes at the end of every plane line, so a decoder that
// took lines to be tightly packed would get later lines wrong.
std::vector<FormCase> forms() {
  std::vector<FormCase> cases;
  const auto indexed = [](const char* name, uint8_t bits, uint8_t planes, uint16_t width,
                          uint16_t height, size_t colours) {
    PcxForm f;
    f.bits = bits;
    f.planes = planes;
    f.width = width;
    f.height = height;
    f.palette = ramp(colours);
    f.indices = pattern(width, height, static_cast<unsigned>(colours));
    return FormCase{name, f};
  };
  cases.push_back(indexed("1 bit, two colours of the header", 1, 1, 13, 5, 2));
  cases.push_back(indexed("2 bits packed", 2, 1, 11, 4, 4));
  cases.push_back(indexed("4 bits packed", 4, 1, 9, 3, 16));
  cases.push_back(indexed("2 bit planes", 1, 2, 17, 3, 4));
  cases.push_back(indexed("3 bit planes", 1, 3, 10, 2, 8));
  cases.push_back(indexed("4 bit planes (EGA)", 1, 4, 21, 6, 16));
  cases.push_back(indexed("8 bits, 256 colours", 8, 1, 19, 7, 256));
  FormCase odd = indexed("odd bytes per line, not even", 1, 4, 9, 3, 16);
  odd.form.bytes_per_line = 3;  // 2 would hold 9 pixels; the third byte is padding
  cases.push_back(odd);
  FormCase raw = indexed("not encoded", 8, 1, 5, 4, 256);
  raw.form.encoded = false;
  cases.push_back(raw);
  for (const uint8_t planes : {uint8_t{3}, uint8_t{4}}) {
    PcxForm f;
    f.bits = 8;
    f.planes = planes;
    f.width = 7;
    f.height = 5;
    // 35 is the 7 by 5 pixels. Blue alternates between 0xC1 and 0xFF, both with the two top bits
    // set, so each blue byte has to be escaped as a run of one.
    for (unsigned i = 0; i < 35; ++i) {
      f.colours.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(200 - i),
                           static_cast<uint8_t>(i % 2 ? 0xC1 : 0xFF)});
    }
    cases.push_back({planes == 3 ? "24 bits in three planes" : "three planes and a fourth", f});
  }
  return cases;
}

// `at` counts pixels row by row and is not checked against the size of `rgb`.
Rgb pixel(const RgbPicture& p, size_t at) {
  return {p.rgb[at * 3], p.rgb[at * 3 + 1], p.rgb[at * 3 + 2]};
}

TEST(PcxPicture, EveryFormIsDecodedToTheColoursWritten) {
  for (const auto& c : forms()) {
    const auto bytes = write_pcx(c.form);
    RgbPicture picture;
    std::string why;
    ASSERT_TRUE(decode_pcx(bytes.data(), bytes.size(), picture, why)) << c.name << ": " << why;
    EXPECT_EQ(picture.width, c.form.width) << c.name;
    EXPECT_EQ(picture.height, c.form.height) << c.name;
    const size_t n = static_cast<size_t>(c.form.width) * c.form.height;
    // Fatal on a mismatch, because the loop below indexes `rgb` on the strength of this size.
    ASSERT_EQ(picture.rgb.size(), n * 3) << c.name;
    for (size_t i = 0; i < n; ++i) {
      const Rgb want =
          c.form.colours.empty() ? c.form.palette[c.form.indices[i]] : c.form.colours[i];
      ASSERT_EQ(pixel(picture, i), want) << c.name << ", pixel " << i;
    }
  }
}

TEST(PcxPicture, PalettesThatAreNotGivenTakeTheStandardColours) {
  // A one-bit picture whose two header colours are alike is black and white.
  PcxForm mono;
  // With no palette given, both header colours are black. The decoder tests for two equal entries
  // before it tests for an all-black palette, so index 1 becomes white and not the blue of the
  // standard colours.
  mono.width = 4;
  mono.height = 1;
  mono.indices = {0, 1, 1, 0};
  auto bytes = write_pcx(mono);
  RgbPicture p;
  std::string why;
  ASSERT_TRUE(decode_pcx(bytes.data(), bytes.size(), p, why));
  EXPECT_EQ(pixel(p, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(p, 1), (Rgb{255, 255, 255}));
  // A 16-colour picture with an all-black header palette has the 16 PC colours.
  PcxForm ega;
  ega.planes = 4;
  ega.width = 16;
  ega.height = 1;
  ega.indices = pattern(16, 1, 16);
  // Replaces the pattern so that pixel i has index i and shows palette entry i.
  for (unsigned i = 0; i < 16; ++i) ega.indices[i] = i;
  bytes = write_pcx(ega);
  ASSERT_TRUE(decode_pcx(bytes.data(), bytes.size(), p, why));
  // Indices 1 and 14 also check the order of the planes: read in reverse they would be 8 and 7,
  // which are greys.
  EXPECT_EQ(pixel(p, 1), (Rgb{0, 0, 0xAA}));
  EXPECT_EQ(pixel(p, 6), (Rgb{0xAA, 0x55, 0}));
  EXPECT_EQ(pixel(p, 14), (Rgb{0xFF, 0xFF, 0x55}));
}

TEST(PcxPicture, ARunMayGoOnIntoTheNextLine) {
  PcxForm f;
  f.bits = 8;
  f.width = 4;
  f.height = 2;
  f.palette = ramp(256);
  f.indices = {9, 9, 9, 9, 9, 9, 9, 9};
  auto bytes = write_pcx(f);
  // One run of 8 for both lines, then the palette.
  std::vector<uint8_t> one_run(bytes.begin(), bytes.begin() + 128);
  // 0xC8 is the run mark 0xC0 with a count of 8, which fills two lines of 4 bytes each.
  one_run.push_back(0xC8);
  one_run.push_back(9);
  one_run.insert(one_run.end(), bytes.end() - 769, bytes.end());
  RgbPicture p;
  std::string why;
  ASSERT_TRUE(decode_pcx(one_run.data(), one_run.size(), p, why)) << why;
  // The last pixel of the second line, which only the rest of the run can have filled.
  EXPECT_EQ(pixel(p, 7), f.palette[9]);
}

TEST(PcxPicture, MalformedPicturesAreNotDecoded) {
  const auto base = [] {
    PcxForm f;
    f.planes = 4;
    f.width = 8;
    f.height = 2;
    f.palette = ramp(16);
    f.indices = pattern(8, 2, 16);
    return write_pcx(f);
  };
  struct Case {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;  // written at offset
    const char* why;
  };
  // The decoder reports the first check that fails, so each patch has to pass the earlier ones. An
  // edge of 5 lies before the picture's start at 10 or 20; edges of 0xFFFF make 65,526 by 65,516
  // pixels, far over the limit of 4,194,304.
  const Case cases[] = {
      {"not a PCX file", 0, {0x0B}, "not a PCX file"},
      {"unknown encoding", 2, {2}, "an encoding other than run-length"},
      {"3 bits a pixel", 3, {3}, "a form of PCX picture it does not know"},
      {"2 bits in four planes", 3, {2}, "a form of PCX picture it does not know"},
      {"five bit planes", 65, {5}, "a form of PCX picture it does not know"},
      {"no planes", 65, {0}, "a form of PCX picture it does not know"},
      {"right edge left of the left", 8, {5, 0}, "a picture of no pixels"},
      {"bottom above the top", 10, {5, 0}, "a picture of no pixels"},
      {"too large", 8, {0xFF, 0xFF, 0xFF, 0xFF}, "a picture too large"},
      {"lines too short", 66, {0, 0}, "lines too short for the picture's width"},
  };
  for (const auto& c : cases) {
    auto bytes = base();
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
    RgbPicture p;
    std::string why;
    EXPECT_FALSE(decode_pcx(bytes.data(), bytes.size(), p, why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  // An 8-bit picture without its 256-colour palette.
  PcxForm f;
  f.bits = 8;
  f.width = 3;
  f.height = 3;
  f.palette = ramp(256);
  f.indices = pattern(3, 3, 256);
  auto bytes = write_pcx(f);
  // Only the mark before the palette changes; the file keeps its length, so it is the mark and not
  // the size that is refused.
  bytes[bytes.size() - 769] = 0x0D;
  RgbPicture p;
  std::string why;
  EXPECT_FALSE(decode_pcx(bytes.data(), bytes.size(), p, why));
  EXPECT_EQ(why, "no 256-colour palette at the end");
}

// The header alone says how many bytes the lines take; a header that asks for more than
// is reasonable, or than the data can hold, is refused before anything is set aside for it.
TEST(PcxPicture, HeadersThatAskForMoreThanTheDataCanHoldAreRefused) {
  struct Case {
    const char* name;
    uint16_t lines;
    uint16_t bytes_per_line;
    bool encoded;
    const char* why;
  };
  // The first case passes the pixel limit, as 8 * 2,048 is 16,384, and is stopped by the limit on
  // line bytes. The other two need 2 * 4 * 65,535 = 524,280 bytes, which is within that limit, so
  // they get as far as the comparison with the data present.
  const Case cases[] = {
      // 2,048 lines of four 64 KiB planes: 512 MiB for a picture of 16 Ki pixels.
      {"lines padded past reason", 2048, 0xFFFF, true, "a picture too large"},
      // 512 KiB of lines that the few bytes after the header cannot unpack to.
      {"encoded data far too short", 2, 0xFFFF, true, "picture data that stops short"},
      {"plain data far too short", 2, 0xFFFF, false, "picture data that stops short"},
  };
  for (const auto& c : cases) {
    PcxForm f;
    f.planes = 4;
    f.width = 8;
    f.height = 2;
    f.encoded = c.encoded;
    f.palette = ramp(16);
    f.indices = pattern(8, 2, 16);
    auto bytes = write_pcx(f);
    put_u16(bytes.data(), 10, static_cast<uint16_t>(20 + c.lines - 1));
    put_u16(bytes.data(), 66, c.bytes_per_line);
    RgbPicture p;
    std::string why;
    EXPECT_FALSE(decode_pcx(bytes.data(), bytes.size(), p, why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(PcxPicture, PicturesCutAtEveryLength) {
  for (const auto& c : forms()) {
    const auto bytes = write_pcx(c.form);
    // Stops one byte short of the whole file, since every shorter length must fail. Under 128
    // bytes the header is incomplete; beyond that the lines run out of data, or the 256-colour
    // mark is not 769 bytes from the new end. Should a byte there happen to be 0x0C, the image
    // data before it is still too short.
    for (size_t n = 0; n < bytes.size(); ++n) {
      // Copied, so that a read past the end is caught by the sanitizers.
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
      RgbPicture p;
      std::string why;
      EXPECT_FALSE(decode_pcx(cut.data(), cut.size(), p, why)) << c.name << ", " << n << " bytes";
    }
  }
}

}  // namespace
}  // namespace qz::projectfile
