#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The text of a document as a document screen shows it: bytes of code page 437 as written,
// lines ended by CR LF or LF, tabs expanded to every 8th column, and a Ctrl-Z (0x1A) ending
// the text, as DOS text files end.
namespace qz::projectfile {

inline constexpr size_t kMaxDocumentBytes = 1 << 20;

// Returns false when the file is not text: it holds a NUL byte anywhere, or is larger
// than kMaxDocumentBytes. `text` then is empty; otherwise it holds the lines, each ended by
// LF, bytes as they are (the page shows each as its code page 437 character).
bool document_text(const uint8_t* bytes, size_t size, std::string& text);

}  // namespace qz::projectfile
