// A sweep of the generator's real formatting against the way it was first written, which
// printed every float with 150 decimals (its exact value) and rounded that text: every
// half-way case (the odd multiples of 1/32 that a float holds: |value| * 10^4 ends in exactly
// .5) with the floats on either side, the floats around every power of ten below 0.00001
// (where the count of leading zeros changes), and a sample of random floats. Prints the counts
// and every difference; exits 1 when there is one.
//
//   format_real_sweep [RANDOM_COUNT [SEED]]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "generator/format_real.h"

namespace {

void increment_digits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The first way, on the exact decimal expansion.
std::string by_exact_text(float value) {
  const double v = value;
  if (std::isnan(v)) return "nan";
  const bool negative = v < 0;
  const std::string sign = negative ? "-" : "";
  if (std::isinf(v)) return sign + "inf";
  char buf[64 + 150];
  std::snprintf(buf, sizeof buf, "%.*f", 150, std::fabs(v));
  const std::string exact = buf;
  const size_t point = exact.find('.');
  std::string integer_digits = exact.substr(0, point);
  const std::string decimals = exact.substr(point + 1);
  if (v != 0 && integer_digits == "0" && decimals.compare(0, 5, "00000") == 0) {
    const size_t zeros = decimals.find_first_not_of('0');
    return sign + "0." + std::string(zeros, '0');
  }
  std::string digits = integer_digits + decimals.substr(0, 4);
  if (decimals[4] >= '5') increment_digits(digits);
  const size_t integer_length = digits.size() - 4;
  return sign + digits.substr(0, integer_length) + "." + digits.substr(integer_length);
}

uint64_t checked = 0;
uint64_t differences = 0;

void check(float v) {
  ++checked;
  const std::string now = qz::format_real(v);
  const std::string first = by_exact_text(v);
  if (now == first) return;
  if (++differences <= 50) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::printf("difference at %.9g (bits %08x): %s, first written %s\n", static_cast<double>(v),
                bits, now.c_str(), first.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t random_count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 14;

  for (uint32_t k = 1; k < (uint32_t{1} << 24); k += 2) {
    const float v = static_cast<float>(k) / 32.0f;  // exact: k has at most 24 bits
    check(v);
    check(-v);
    // The floats on either side of a half-way case, where a rounding that is off by the
    // least amount shows.
    for (const float next : {std::nextafter(v, 0.0f), std::nextafter(v, 1e30f)}) {
      check(next);
      check(-next);
    }
  }
  std::printf("half-way cases and their neighbours: %llu checked\n",
              static_cast<unsigned long long>(checked));

  const uint64_t before_powers = checked;
  for (int n = 4; n <= 46; ++n) {
    float at = static_cast<float>(std::pow(10.0, -n));
    for (int i = 0; i < 64; ++i) at = std::nextafter(at, 0.0f);
    for (int i = 0; i < 129; ++i) {
      check(at);
      check(-at);
      at = std::nextafter(at, 1.0f);
    }
  }
  std::printf("around powers of ten: %llu checked\n",
              static_cast<unsigned long long>(checked - before_powers));

  const uint64_t before_random = checked;
  std::mt19937 random(seed);
  for (uint64_t i = 0; i < random_count; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    check(v);
  }
  std::printf("random floats (seed %u): %llu checked\n", seed,
              static_cast<unsigned long long>(checked - before_random));
  std::printf("%llu checked, %llu differences\n", static_cast<unsigned long long>(checked),
              static_cast<unsigned long long>(differences));
  return differences == 0 ? 0 : 1;
}
