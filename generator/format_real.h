#pragma once

#include <cstddef>
#include <string>

namespace qz {

// A real as the generated text writes it: fixed notation with exactly four decimals, rounded
// on the value as stored to the nearest multiple of 0.0001, halves away from zero. A negative
// value keeps its minus sign when the four decimals come out all zero (-0.00003 is written
// -0.0000). A value other than zero whose magnitude is below 0.00001 is written as "0." and
// as many zeros as stand between the point and its first significant digit (0.000003 is
// written 0.00000). No exponent, no plus sign, no padding.
std::string format_real(float value);

// Room for the longest such text: a sign, 39 digits of a whole number and the decimals, or
// "0." and the zeros that lead the decimals of the smallest values (45 at most).
inline constexpr size_t kRealTextMax = 64;

// The same text written into `text`; returns its length.
size_t format_real(float value, char (&text)[kRealTextMax]);

}  // namespace qz
