#pragma once

// Helpers of the fuzz targets: cutting one input into the several files of a project, and
// stopping at once when a target finds a property broken (libFuzzer reports the input).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace qz::fuzzing {

// The parts of a project input stand one after the other, separated by this marker.
inline constexpr std::string_view kPartSeparator = "@@@@";

// Cuts `data` at every separator; the result always has at least `min_parts` parts (missing
// ones are empty).
inline std::vector<std::string> split_parts(const uint8_t* data, size_t size, size_t min_parts) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = all.find(kPartSeparator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(all.substr(start));
      break;
    }
    parts.emplace_back(all.substr(start, at - start));
    start = at + kPartSeparator.size();
  }
  while (parts.size() < min_parts) parts.emplace_back();
  return parts;
}

// A property the code must keep does not hold for this input.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (!ok) broken(what);
}

}  // namespace qz::fuzzing
