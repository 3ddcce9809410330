/*
 * Reads a whole index file into a listing, choosing the form by trying the binary reader first and
 * the text reader when that refuses. Each reader checks all the bytes before it touches the
 * caller's listing, so refused input leaves the listing as it was.
 */
#include "tools/projectfile/index_listing.h"

#include "common/index_entry.h"

namespace qz::projectfile {
namespace {

bool read_binary(std::string_view bytes, IndexListing& listing) {
  using namespace index_layout;
  // Checks every entry before filling any, so a bad last entry can't leave a half-read listing
  // behind.
  if (bytes.size() % kSize != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += kSize) {
    if (bytes[at + kSize - 1] != '\0') return false;
  }
  listing.form = IndexForm::kBinary;
  listing.entries.clear();
  for (size_t at = 0; at < bytes.size(); at += kSize) {
    const IndexEntry e = decode_index_entry(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    ListedEntry listed;
    listed.level = e.level;
    listed.record_number = e.record_number;
    listed.entry_flag = e.entry_flag;
    listed.key = e.key;
    listing.entries.push_back(std::move(listed));
  }
  return true;
}

// The range spans 64 characters, '0' (0x30) to 'o' (0x6F).
bool is_code_char(char c) { return c >= '0' && c <= 'o'; }

bool read_text(std::string_view bytes, IndexListing& listing) {
  if (bytes.find('\0') != std::string_view::npos) return false;
  std::vector<ListedEntry> entries;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    // A CR is dropped only when an LF follows it. In a last line without LF it stays in the key:
    // "0HJP1\r" gives the key "1\r".
    if (end < bytes.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line fails here too, but a line of just four characters passes with an empty key.
    if (line.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
      if (!is_code_char(line[i])) return false;
    }
    const EntryCode code = decode_entry_code(line.substr(0, 4));
    ListedEntry listed;
    listed.entry_code = std::string(line.substr(0, 4));
    listed.level = code.level;
    listed.record_number = code.record_number;
    listed.entry_flag = code.entry_flag;
    listed.key = std::string(line.substr(4));
    entries.push_back(std::move(listed));
    at = next;
  }
  listing.form = IndexForm::kText;
  listing.entries = std::move(entries);
  return true;
}

}  // namespace

bool read_index_listing(std::string_view bytes, IndexListing& listing) {
  // Must come before the readers: zero bytes are a multiple of the entry size, so read_binary
  // would report kBinary with no entries.
  if (bytes.empty()) {
    listing = IndexListing{};
    return true;
  }
  return read_binary(bytes, listing) || read_text(bytes, listing);
}

const char* index_form_name(IndexForm form) {
  switch (form) {
    case IndexForm::kBinary:
      return "binary";
    case IndexForm::kText:
      return "text";
    case IndexForm::kEmpty:
      break;
  }
  return "empty";
}

}  // namespace qz::projectfile
