// Index entries from outside, in both forms. The input is read as a binary index file (108
// bytes an entry) by the generator's index entry reader and by the binary run reader of
// indexer, and as a text-form run by the text run reader of textindexer. The fast paths of the
// text form must agree with the general ones they stand for: line pieces with TextReader,
// entry codes with the general entry code, and an entry read from a line must write the same
// line back.
#include <cstring>

#include "common/index_entry.h"
#include "common/testing/memory_file_system.h"
#include "common/text_file.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/index_cursor.h"
#include "generator/testing/run_steps.h"
#include "indexers/binary_run.h"
#include "indexers/line_code.h"
#include "indexers/text_run.h"

namespace {

using qz::fuzzing::check;
using qz::testing::MemoryFileSystem;

void binary_entries(const std::string& bytes) {
  using namespace qz::index_layout;
  for (size_t at = 0; at + kSize <= bytes.size(); at += kSize) {
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const qz::IndexEntry e = qz::decode_index_entry(in);
    check(e.key.size() <= kKeyWidth, "a decoded key stays within its field");
    uint8_t again[kSize];
    qz::encode_index_entry(e, again);
    const qz::IndexEntry back = qz::decode_index_entry(again);
    check(back.level == e.level && back.record_number == e.record_number &&
              back.entry_flag == e.entry_flag && back.key == e.key.substr(0, kMaxKeyLength),
          "an entry written and read again is the same entry");
    check(qz::index_entry_text(in).size() <= 4 + kKeyWidth, "entry text within 105 characters");
  }
}

// The generator's reader over the whole file, going back to the start once as the planner
// does.
void generator_reader(const std::string& bytes) {
  qz::fuzzing::MemoryRun run(true);
  run.fs.files["P.qze"] = bytes;
  run.open_project();
  qz::GenerationState& s = run.state();
  for (int pass = 0; pass < 2; ++pass) {
    s.files.index_file->seek(0);
    size_t entries = 0;
    for (;;) {
      qz::testing::read_next_entry(*run.ctx);
      check(s.entry.entry_end_pos > s.entry.entry_start_pos, "the end lies after the start");
      if (s.entry.entry_bytes_read != static_cast<int16_t>(qz::index_layout::kSize)) {
        check(s.entry.entry_text.size() <= 1, "a cut entry leaves one character");
        break;
      }
      ++entries;
    }
    check(entries == bytes.size() / qz::index_layout::kSize, "every whole entry is read");
  }
}

void binary_run(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["run"] = bytes;
  auto file = fs.open_read("run");
  qz::BinaryRunReader reader(*file);
  qz::EntryBuffer entry;
  size_t entries = 0;
  while (reader.read_next(entry)) {
    check(entry.key_length() <= qz::index_layout::kMaxKeyLength, "a run key of 100 at most");
    check(std::strlen(entry.key()) == entry.key_length(), "a run key's length is its length");
    ++entries;
  }
  check(entries == bytes.size() / qz::index_layout::kSize, "every whole run entry is read");
}

// Line pieces of the text run reader are those of TextReader.
void text_pieces(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["run"] = bytes;
  auto fast_file = fs.open_read("run");
  auto plain_file = fs.open_read("run");
  qz::TextRunReader fast(*fast_file);
  qz::TextReader plain(*plain_file);
  char piece[qz::kTextRunLineMax];
  std::string expected;
  for (;;) {
    const size_t n = fast.read_piece(piece, sizeof piece);
    const bool more = plain.read_piece(expected, sizeof piece);
    check(more == (n != 0), "both readers end together");
    if (!more) break;
    check(std::string(piece, n) == expected, "the text run reader reads TextReader's pieces");
  }
}

// Entries of a text run, and the lines they write back.
void text_run(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["run"] = bytes;
  auto file = fs.open_read("run");
  qz::TextRunReader reader(*file);
  qz::EntryBuffer entry;
  while (reader.read_next(entry)) {
    check(entry.key_length() <= qz::index_layout::kMaxKeyLength, "a line key of 100 at most");
    check(std::strlen(entry.key()) == entry.key_length(), "a line key's length is its length");
    auto out = fs.create("line");
    qz::TextRunWriter writer(*out);
    check(writer.emit(entry), "a line is written");
    out->close();
    const std::string line = fs.files["line"];
    if (entry.key()[0] == '0') {
      check(line.empty(), "a deleted entry writes no line");
      continue;
    }
    // Read back, the line gives the entry it was written from.
    auto again_file = fs.open_read("line");
    qz::TextRunReader again(*again_file);
    qz::EntryBuffer back;
    check(again.read_next(back), "a written line is read back");
    const bool carried = entry.level() >= 0 && entry.level() < 100 &&
                         entry.record_number() < 100000 && entry.entry_flag() == 0;
    if (carried && std::memchr(entry.key(), '\n', entry.key_length()) == nullptr) {
      check(back.level() == entry.level() && back.record_number() == entry.record_number() &&
                std::string(back.key()) == std::string(entry.key()),
            "a line written from an entry reads back as that entry");
    }
  }
}

// The direct entry codes of the text form agree with the general ones.
void line_codes(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    const size_t n = std::min<size_t>(bytes.size() - at, 6);
    const char* p = bytes.data() + at;
    const qz::EntryCode fast = qz::get_line_code(p, n);
    const qz::EntryCode plain = qz::decode_entry_code(std::string_view(p, n));
    check(fast.level == plain.level && fast.entry_flag == plain.entry_flag &&
              fast.record_number == plain.record_number,
          "a line's code decodes as the general entry code");
    char code[4];
    qz::put_line_code(plain.level, plain.record_number, code);
    const auto general = qz::encode_entry_code(plain.level, 0, plain.record_number);
    check(std::memcmp(code, general.data(), 4) == 0, "a line's code encodes as the general one");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  binary_entries(bytes);
  generator_reader(bytes);
  binary_run(bytes);
  text_pieces(bytes);
  text_run(bytes);
  line_codes(bytes);
  return 0;
}
