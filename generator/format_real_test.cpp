#include "generator/format_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace qz {
namespace {

struct Case {
  const char* name;
  float value;
  const char* expected;
};

TEST(FormatReal, WritesFourDecimalsRoundedOnTheStoredValue) {
  const Case cases[] = {
      // The examples of the format.
      {"half", 0.5f, "0.5000"},
      {"rounded up", 12.34567f, "12.3457"},
      {"whole number", 100.0f, "100.0000"},
      {"small value rounded up", 0.00006f, "0.0001"},
      {"negative rounding to zero keeps its sign", -0.00003f, "-0.0000"},
      {"below 0.00001 with five zeros", 0.000003f, "0.00000"},
      {"below 0.00001 with seven zeros", 0.00000006f, "0.0000000"},
      {"zero", 0.0f, "0.0000"},
      // Halves go away from zero: these values are exact in single precision.
      {"single 0.03125", 0.03125f, "0.0313"},
      {"single -0.03125", -0.03125f, "-0.0313"},
      {"single 0.09375", 0.09375f, "0.0938"},
      {"single 0.15625", 0.15625f, "0.1563"},
      {"half in a large value", 204.796875f, "204.7969"},
      // The stored value decides, not the decimal literal it came from.
      {"0.00005 is stored a little below the half", 0.00005f, "0.0000"},
      {"-0.00005 likewise", -0.00005f, "-0.0000"},
      {"0.99995 is stored below the half", 0.99995f, "0.9999"},
      {"0.0001 is stored a little below", 0.0001f, "0.0001"},
      // Carries into the integer part.
      {"carry into a new digit", 9.99997f, "10.0000"},
      {"carry across the point", 0.99996f, "1.0000"},
      // The boundary of the short form: 0.00001 itself is stored below 0.00001.
      {"single 0.00001", 0.00001f, "0.00000"},
      {"just above 0.00001", 0.00001001f, "0.0000"},
      {"negative below 0.00001", -0.000003f, "-0.00000"},
      {"below 0.000001", 0.0000005f, "0.000000"},
      {"negative zero", -0.0f, "0.0000"},
      {"negative value", -1.0005f, "-1.0005"},
      {"large value", 65535.0f * 2.0f, "131070.0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_real(c.value), c.expected) << c.name;
  }
}

float from_bits(uint32_t b) { return std::bit_cast<float>(b); }

// The hard cases of the exact rounding, by their bits: the ends of the half-way cases (the
// odd multiples of 1/32), the floats on either side of the powers of ten where the short form
// of values below 0.00001 changes its count of zeros, the denormals, the floats beside the
// half of 0.0001 and 0.00015, the largest fractions of the scales on either side of 0.00001,
// the first floats that hold only even whole numbers, and whole numbers of many digits.
TEST(FormatReal, HardCasesOfTheExactRounding) {
  struct BitsCase {
    const char* name;
    uint32_t bits;
    const char* expected;
  };
  const BitsCase cases[] = {
      {"largest half-way case", 0x48ffffff, "524287.9688"},
      {"negative largest half-way case", 0xc8ffffff, "-524287.9688"},
      {"half-way case near 1000", 0x447a0200, "1000.0313"},
      {"just below 0.00001", 0x3727c5ab, "0.00000"},
      {"just above 0.00001", 0x3727c5ad, "0.0000"},
      {"just below 0.000001", 0x358637bc, "0.000000"},
      {"just above 0.000001", 0x358637be, "0.00000"},
      {"just below 1e-38", 0x006ce3ed, "0.00000000000000000000000000000000000000"},
      {"just above 1e-38", 0x006ce3ef, "0.0000000000000000000000000000000000000"},
      {"largest denormal", 0x007fffff, "0.0000000000000000000000000000000000000"},
      {"smallest normal", 0x00800000, "0.0000000000000000000000000000000000000"},
      {"2 to the 24", 0x4b800000, "16777216.0000"},
      {"2 to the 24 and 2", 0x4b800001, "16777218.0000"},
      {"just below half of 0.0001", 0x3851b716, "0.0000"},
      {"just above half of 0.0001", 0x3851b718, "0.0001"},
      {"just below 0.00015", 0x391d4951, "0.0001"},
      {"just above 0.00015", 0x391d4953, "0.0002"},
      {"just below 1/32", 0x3cffffff, "0.0312"},
      {"just above 1/32", 0x3d000001, "0.0313"},
      {"-1/32 one step toward zero", 0xbcffffff, "-0.0312"},
      {"largest fraction of scale 2^-41, below 0.00001", 0x36ffffff, "0.00000"},
      {"largest fraction of scale 2^-40, above 0.00001", 0x377fffff, "0.0000"},
      {"just below 1e-19", 0x1fec1e4a, "0.0000000000000000000"},
      {"just above 1e-19", 0x1fec1e4b, "0.000000000000000000"},
      {"largest below 1", 0x3f7fffff, "1.0000"},
      {"-9.99995 as stored, carried into a new digit", 0xc11fffcc, "-10.0000"},
      {"10 to the 10", 0x501502f9, "10000000000.0000"},
      {"2 to the 100", 0x71800000, "1267650600228229401496703205376.0000"},
  };
  for (const BitsCase& c : cases) EXPECT_EQ(format_real(from_bits(c.bits)), c.expected) << c.name;
}

TEST(FormatReal, SmallestAndLargestSingles) {
  EXPECT_EQ(format_real(std::numeric_limits<float>::denorm_min()), "0." + std::string(44, '0'));
  const std::string largest = format_real(std::numeric_limits<float>::max());
  EXPECT_EQ(largest, "340282346638528859811704183484516925440.0000");
}

}  // namespace
}  // namespace qz
