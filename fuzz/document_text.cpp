// Documents from outside, as projectfile build reads them for the page: the input is the
// file. Text keeps no tab, no NUL and no Ctrl-Z, every line is as long as its bytes before the
// first Ctrl-Z make it (tabs to every 8th column), and a file that is not text gives nothing.
#include "tools/projectfile/document_text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input.h"

using qz::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::string text;
  const bool is_text = qz::projectfile::document_text(bytes.data(), bytes.size(), text);
  const bool has_nul = size > 0 && std::memchr(data, 0, size) != nullptr;
  check(is_text == !has_nul, "text unless it holds a NUL");
  if (!is_text) {
    check(text.empty(), "a file that is not text gives nothing");
    return 0;
  }
  check(text.find_first_of(std::string("\t\x1a\0", 3)) == std::string::npos,
        "no tab, Ctrl-Z or NUL is left");
  size_t lines = 0;
  for (size_t i = 0; i < size && data[i] != 0x1a; ++i) lines += data[i] == '\n';
  size_t shown = 0;
  for (const char c : text) shown += c == '\n';
  check(lines == shown, "as many line ends as the text has");
  return 0;
}
