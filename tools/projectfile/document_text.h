#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The text of a document as a document screen shows it: bytes of code page 437 as written (or
// UTF-8, see utf8_document), lines ended by CR LF or LF, tabs expanded to every 8th column,
// and a Ctrl-Z (0x1A) ending the text, as DOS text files end.
namespace qz::projectfile {

inline constexpr size_t kMaxDocumentBytes = 1 << 20;

// Whether the document's text (up to a Ctrl-Z) is UTF-8: well-formed, without overlong forms
// or surrogates, and with at least one character of more than one byte. Such a document is
// shown as UTF-8; any other is shown as code page 437, byte by byte.
bool utf8_document(const uint8_t* bytes, size_t size);

// Returns false when the file is not text: it holds a NUL byte anywhere, or is larger
// than kMaxDocumentBytes. `text` then is empty; otherwise it holds the lines, each ended by
// LF, bytes as they are (the page shows each as its code page 437 character, or the text as
// UTF-8 when utf8_document says so; tab columns then count characters, not bytes, and a
// leading byte order mark is left out).
bool document_text(const uint8_t* bytes, size_t size, std::string& text);

}  // namespace qz::projectfile
