#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entries of an index file, in either of its forms, as a dump shows them.
namespace qz::projectfile {

enum class IndexForm { kEmpty, kBinary, kText };

struct ListedEntry {
  std::string entry_code;  // text form only: the line's first four characters as written
  int level = 0;
  uint32_t record_number = 0;
  int entry_flag = 0;
  std::string key;  // code page 437 bytes
};

struct IndexListing {
  IndexForm form = IndexForm::kEmpty;
  std::vector<ListedEntry> entries;
};

// Recognises the form from the bytes: a non-empty file of whole 108-byte entries, each with a
// NUL as its last byte, is the binary form; a file without NUL bytes whose lines each begin with
// an entry code of four characters from '0' to 'o' is the text form (CR LF or LF line ends, the
// last line end may be missing). An empty file is kEmpty. Returns false for anything else.
bool read_index_listing(std::string_view bytes, IndexListing& listing);

const char* index_form_name(IndexForm form);

}  // namespace qz::projectfile
