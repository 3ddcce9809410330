#include "generator/format_real.h"

#include <cmath>
#include <cstdio>

namespace qz {
namespace {

// Every float has a finite decimal expansion with at most 149 digits after the point, so this
// many digits are the exact value: the rounding below works on the value itself, never on a
// value already rounded by the formatting.
constexpr int kExactDecimals = 150;

// Adds one unit to the last digit of a string of decimal digits, carrying to the left; a
// carry out of the first digit puts a new "1" in front.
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

}  // namespace

std::string format_real(float value) {
  const double v = value;  // a float widens to double exactly
  if (std::isnan(v)) return "nan";
  const bool negative = v < 0;  // a negative zero is zero, written without a sign
  const std::string sign = negative ? "-" : "";
  if (std::isinf(v)) return sign + "inf";

  char buf[64 + kExactDecimals];
  std::snprintf(buf, sizeof buf, "%.*f", kExactDecimals, std::fabs(v));
  const std::string exact = buf;
  const size_t point = exact.find('.');
  std::string integer_digits = exact.substr(0, point);
  const std::string decimals = exact.substr(point + 1);

  if (v != 0 && integer_digits == "0" && decimals.compare(0, 5, "00000") == 0) {
    // Below 0.00001: as many zeros as lead the decimals, no rounding.
    const size_t zeros = decimals.find_first_not_of('0');
    return sign + "0." + std::string(zeros, '0');
  }

  // Four decimals, and one unit more when the rest is half a unit or more: the exact value's
  // fifth decimal decides.
  std::string digits = integer_digits + decimals.substr(0, 4);
  if (decimals[4] >= '5') increment_digits(digits);
  const size_t integer_length = digits.size() - 4;
  return sign + digits.substr(0, integer_length) + "." + digits.substr(integer_length);
}

}  // namespace qz
