/*
 * Checks the index reader against files built with the encoders from common/index_entry.h and
 * against short literal ones. The helpers binary_index and text_line make well-formed bytes, which
 * the tests then read back whole, damaged in one place, or cut at each possible length. The cuts
 * show that a partial file is either refused or gives no more than its bytes hold.
 */
#include "tools/projectfile/index_listing.h"

#include <gtest/gtest.h>

#include "common/index_entry.h"

namespace qz::projectfile {
namespace {

// Each entry is encoded into a buffer of exactly kSize bytes and appended with its full size, so
// the NUL bytes inside it are kept and the result is a whole number of entries.
std::string binary_index(const std::vector<IndexEntry>& entries) {
  std::string bytes;
  for (const auto& e : entries) {
    uint8_t raw[index_layout::kSize];
    encode_index_entry(e, raw);
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  return bytes;
}

// The entry flag is fixed at 0. A line takes 4 bytes of code, the key and 2 bytes of CR LF, so a
// one-character key makes 7 bytes.
std::string text_line(int level, uint32_t record, const std::string& key) {
  const auto code = encode_entry_code(level, 0, record);
  return std::string(code.begin(), code.end()) + key + "\r\n";
}

TEST(IndexListing, BinaryEntriesAreListedWithTheirFields) {
  // The three entries differ in level, record number and flag, so a field read from the wrong
  // entry or the wrong place shows up.
  const std::string bytes = binary_index({{1, 0, 1, "1"}, {2, 3, 0, "12"}, {2, 0, 1, "1/"}});
  IndexListing listing;
  ASSERT_TRUE(read_index_listing(bytes, listing));
  EXPECT_EQ(listing.form, IndexForm::kBinary);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[1].level, 2);
  EXPECT_EQ(listing.entries[1].record_number, 3u);
  EXPECT_EQ(listing.entries[1].entry_flag, 0);
  EXPECT_EQ(listing.entries[1].key, "12");
  EXPECT_EQ(listing.entries[2].key, "1/");
  EXPECT_EQ(listing.entries[2].entry_flag, 1);
  EXPECT_TRUE(listing.entries[0].entry_code.empty());
}

TEST(IndexListing, TextLinesAreDecodedFromTheirEntryCodes) {
  const std::string bytes = text_line(1, 1, "1") + text_line(2, 2, "11") + text_line(1, 0, "2");
  IndexListing listing;
  ASSERT_TRUE(read_index_listing(bytes, listing));
  EXPECT_EQ(listing.form, IndexForm::kText);
  ASSERT_EQ(listing.entries.size(), 3u);
  // The first line, with key "1", fills bytes 0 to 6, so the second line's code starts at byte 7.
  EXPECT_EQ(listing.entries[1].entry_code, bytes.substr(7, 4));
  EXPECT_EQ(listing.entries[1].level, 2);
  EXPECT_EQ(listing.entries[1].record_number, 2u);
  EXPECT_EQ(listing.entries[1].key, "11");
  EXPECT_EQ(listing.entries[2].key, "2");
}

TEST(IndexListing, FormsAreRecognisedFromTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    IndexForm form;
    size_t entries;
  };
  const std::string binary = binary_index({{1, 0, 1, "1"}, {1, 1, 1, "2"}});
  std::string binary_without_last_nul = binary;
  // Changes the second entry's final byte alone. The length is still right, so it is the check of
  // the closing NUL that has to refuse the binary form.
  binary_without_last_nul.back() = '+';
  // The partial binary case keeps 150 bytes: one entry of 108 and 42 of the next. The case with a
  // NUL gives its length, 8, because a plain literal would end at the NUL and pass as good text.
  const Case cases[] = {
      {"empty file", "", true, IndexForm::kEmpty, 0},
      {"binary", binary, true, IndexForm::kBinary, 2},
      {"binary with a partial last entry", binary.substr(0, 150), false, IndexForm::kEmpty, 0},
      {"binary entry without its final NUL", binary_without_last_nul, false, IndexForm::kEmpty, 0},
      {"text with CR LF", "0HJP1\r\n0HJQ2\r\n", true, IndexForm::kText, 2},
      {"text with LF", "0HJP1\n0HJQ2\n", true, IndexForm::kText, 2},
      {"text without the last line end", "0HJP1\r\n0HJQ2", true, IndexForm::kText, 2},
      {"a key holding a CR not before LF", "0HJP1\r2\r\n", true, IndexForm::kText, 1},
      {"text line shorter than an entry code", "0HJP1\r\n0H\r\n", false, IndexForm::kEmpty, 0},
      {"empty line", "0HJP1\r\n\r\n", false, IndexForm::kEmpty, 0},
      {"code character beyond 'o'", "0HJz1\r\n", false, IndexForm::kEmpty, 0},
      {"text with a NUL", std::string("0HJP1\0\r\n", 8), false, IndexForm::kEmpty, 0},
  };
  for (const auto& c : cases) {
    IndexListing listing;
    const bool ok = read_index_listing(c.bytes, listing);
    EXPECT_EQ(ok, c.ok) << c.name;
    // Form and entries are compared only after a successful read; for refused cases the last two
    // columns are not looked at.
    if (ok) {
      EXPECT_EQ(listing.form, c.form) << c.name;
      EXPECT_EQ(listing.entries.size(), c.entries) << c.name;
    }
  }
  {
    // Counting entries would not show where the CR went, so the key itself is checked here: the
    // inner CR stays, the one before LF goes.
    IndexListing listing;
    ASSERT_TRUE(read_index_listing("0HJP1\r2\r\n", listing));
    EXPECT_EQ(listing.entries[0].key, "1\r2");
  }
}

TEST(IndexListing, BinaryIndexTruncatedAtEveryLength) {
  const std::string full = binary_index({{1, 0, 1, "1"}, {2, 7, 0, "1A"}, {3, 7, 0, "1A0"}});
  // Three entries make 324 bytes, so only the lengths 0, 108, 216 and 324 are accepted. Length 0
  // passes as the empty form, with 0 entries as the division expects.
  for (size_t n = 0; n <= full.size(); ++n) {
    IndexListing listing;
    const bool ok = read_index_listing(full.substr(0, n), listing);
    if (n % index_layout::kSize == 0) {
      ASSERT_TRUE(ok) << "length " << n;
      EXPECT_EQ(listing.entries.size(), n / index_layout::kSize) << "length " << n;
    } else {
      EXPECT_FALSE(ok) << "length " << n;
    }
  }
}

TEST(IndexListing, TextIndexTruncatedAtEveryLength) {
  const std::string full = text_line(1, 0, "1") + text_line(2, 1, "11") + text_line(1, 2, "2");
  for (size_t n = 0; n <= full.size(); ++n) {
    IndexListing listing;
    const std::string cut = full.substr(0, n);
    const bool ok = read_index_listing(cut, listing);
    // A cut can leave one to three characters of a code, which is refused; a cut after the code or
    // inside the key still reads as a last line without its end.
    if (!ok) continue;
    size_t keys = 0;
    for (const auto& e : listing.entries) keys += 4 + e.key.size();
    // Codes and keys together can't exceed the bytes given. At n = 6 the first line is cut between
    // CR and LF, the CR counts as key, and 4 + 2 just reaches 6.
    EXPECT_LE(keys, n) << "length " << n;
    EXPECT_LE(listing.entries.size(), 3u) << "length " << n;
  }
}

}  // namespace
}  // namespace qz::projectfile
