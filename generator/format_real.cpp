#include "generator/format_real.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qz {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// A float is m * 2^e exactly, with m below 2^24.
struct Binary {
  uint32_t m;
  int e;
};

Binary decompose(float magnitude) {
  const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
  const uint32_t exponent_field = (bits >> 23) & 0xff;
  const uint32_t fraction = bits & 0x7fffff;
  if (exponent_field == 0) return {fraction, -149};  // subnormal
  return {fraction | 0x800000, static_cast<int>(exponent_field) - 150};
}

// The place of the first significant decimal of m / 2^k, a value below 1: the smallest n with
// m * 10^n >= 2^k, found in exact arithmetic (10^46 times m needs 177 bits).
int first_significant_decimal(uint32_t m, int k) {
  constexpr int kLimbs = 6;
  uint32_t limbs[kLimbs] = {m};
  for (int n = 1;; ++n) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t product = uint64_t{limb} * 10 + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    // The value reaches 2^k when a bit at place k or above is set.
    for (int i = k / 32; i < kLimbs; ++i) {
      const uint32_t high = i == k / 32 ? limbs[i] >> (k % 32) : limbs[i];
      if (high != 0) return n;
    }
  }
}

// The decimal digits of an unsigned integer, written at `out`; returns the end of them. Values
// that fit in 64 bits (all but the largest whole numbers) are divided in 64 bits.
char* put_decimal(char* out, Uint128 value) {
  char digits[40];
  size_t n = 0;
  while (value > UINT64_MAX) {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  uint64_t low = static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(low % 10));
    low /= 10;
  } while (low != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

}  // namespace

size_t format_real(float value, char (&text)[kRealTextMax]) {
  if (std::isnan(value)) return static_cast<size_t>(put_text(text, "nan") - text);
  char* end = text;
  // A negative zero is zero, written without a sign.
  if (value < 0) *end++ = '-';
  if (std::isinf(value)) return static_cast<size_t>(put_text(end, "inf") - text);

  const Binary b = decompose(std::fabs(value));
  if (b.m == 0) return static_cast<size_t>(put_text(text, "0.0000") - text);

  if (b.e >= 0) {  // a whole number, of up to 39 digits
    end = put_decimal(end, Uint128{b.m} << b.e);
    return static_cast<size_t>(put_text(end, ".0000") - text);
  }

  // The value is m / 2^k. Below 0.00001 (m * 10^5 < 2^k; always so from k = 42 on, as m is
  // below 2^24): "0." and as many zeros as lead the decimals, no rounding.
  const int k = -b.e;
  if (k >= 42 || (uint64_t{b.m} * 100000 >> k) == 0) {
    end = put_text(end, "0.");
    for (int zeros = first_significant_decimal(b.m, k) - 1; zeros > 0; --zeros) *end++ = '0';
    return static_cast<size_t>(end - text);
  }

  // Four decimals, and one unit more when the rest is half a unit or more, in exact integer
  // arithmetic: the fraction r / 2^k times 10^4 fits in 55 bits.
  const uint64_t mask = (uint64_t{1} << k) - 1;
  const uint64_t scaled = (uint64_t{b.m} & mask) * 10000;
  const uint64_t rest = scaled & mask;
  const uint64_t units =
      (uint64_t{b.m} >> k) * 10000 + (scaled >> k) + (rest >= (uint64_t{1} << (k - 1)) ? 1 : 0);
  end = put_decimal(end, units / 10000);
  *end++ = '.';
  const uint64_t fraction = units % 10000;
  for (int i = 3, f = static_cast<int>(fraction); i >= 0; --i, f /= 10) {
    end[i] = static_cast<char>('0' + f % 10);
  }
  return static_cast<size_t>(end + 4 - text);
}

std::string format_real(float value) {
  char text[kRealTextMax];
  return std::string(text, format_real(value, text));
}

}  // namespace qz
