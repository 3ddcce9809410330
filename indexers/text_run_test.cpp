/*
 * Checks the text form of a run from both sides: entries go through the writer into an in-memory
 * file whose bytes are compared, and run bytes go through the reader and come back as plain
 * values. Expected lines are spelled out byte for byte, so an error made alike in writing and
 * reading still shows. Cut runs and a comparison with TextReader, on chosen and on pseudo-random
 * bytes, cover the line-end rules.
 */
#include "indexers/text_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/testing/memory_file_system.h"
#include "common/text_file.h"

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::MemoryFileSystem;

// The level is set apart from the key, not derived from its length, so a case may pair any level
// with any key.
EntryBuffer entry(int level, const std::string& key, int flag, uint32_t record) {
  EntryBuffer b;
  b.set_level(static_cast<int8_t>(level));
  b.set_key(key.data(), key.size());
  b.set_entry_flag(static_cast<uint8_t>(flag));
  b.set_record_number(record);
  return b;
}

// The run's bytes after one emit per entry. A deleted element also returns true from emit, so it
// shows only as missing bytes.
std::string written(const std::vector<EntryBuffer>& entries) {
  MemoryFileSystem fs;
  auto file = fs.create("run");
  TextRunWriter writer(*file);
  for (const EntryBuffer& e : entries) EXPECT_TRUE(writer.emit(e));
  EXPECT_TRUE(file->close());
  return fs.files["run"];
}

TEST(TextRun, WritesEntryCodeKeyAndCrLf) {
  struct Case {
    const char* name;
    EntryBuffer entry;
    std::string line;
  };
  // A code is level * 100000 + record in four base-64 digits, each plus 0x30, highest first: level
  // 3, record 5 is 300005 = 1, 9, 15, 37, giving "19?U".
  const Case cases[] = {
      {"first level record 0", entry(1, "1", 0, 0), "0HJP1\r\n"},
      {"level 3 record 5", entry(3, "1A2", 0, 5), "19?U1A2\r\n"},
      {"flag is never carried", entry(2, "12", 1, 17), "0`eA12\r\n"},
      {"empty key", entry(0, "", 0, 0), "0000\r\n"},
      {"deleted record is consumed silently", entry(2, "0X", 0, 3), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(written({c.entry}), c.line) << c.name;
}

TEST(TextRun, ReportsAFailedWrite) {
  MemoryFileSystem memory;
  FailingWriteFileSystem fs(memory, 1);
  auto file = fs.create("run");
  TextRunWriter writer(*file);
  EXPECT_FALSE(writer.emit(entry(1, "1", 0, 0)));
}

// An entry's fields as plain values, so that whole runs compare with == and a mismatch can be
// printed.
struct ReadBack {
  int level;
  int flag;
  uint32_t record;
  std::string key;
  bool operator==(const ReadBack&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ReadBack& r) {
  return os << "{" << r.level << ", " << r.flag << ", " << r.record << ", \"" << r.key << "\"}";
}

std::vector<ReadBack> read_back(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["run"] = bytes;
  auto file = fs.open_read("run");
  TextRunReader reader(*file);
  std::vector<ReadBack> out;
  EntryBuffer e;
  while (reader.read_next(e)) {
    // The one EntryBuffer is refilled by each read, so its fields are copied out before the next.
    out.push_back({e.level(), e.entry_flag(), e.record_number(), e.key()});
  }
  return out;
}

TEST(TextRun, ReadsLinesBackIntoEntries) {
  struct Case {
    const char* name;
    std::string run;
    std::vector<ReadBack> expected;
  };
  // Flag 1 adds 10000000 to the code: "Vj?A" is 10200017, so level 2, record 17. The writer puts
  // flag 0 in its codes, but the reader still decodes the flag.
  const Case cases[] = {
      {"CR LF lines", "0HJP1\r\n19?U1A2\r\n", {{1, 0, 0, "1"}, {3, 0, 5, "1A2"}}},
      {"LF lines", "0HJP1\n", {{1, 0, 0, "1"}}},
      {"last line without line end", "0HJP1", {{1, 0, 0, "1"}}},
      {"empty key", "0000\r\n", {{0, 0, 0, ""}}},
      {"code of flag 1", "Vj?A12\r\n", {{2, 1, 17, "12"}}},
      {"empty run", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_back(c.run), c.expected) << c.name;
}

TEST(TextRun, WrittenLinesReadBackTheSame) {
  // Level 99 with record 99999 gives 9999999, the highest code of flag 0. The key "A\r" is written
  // as "A\r\r\n", and only the CR next to the LF is dropped.
  const std::vector<EntryBuffer> entries = {entry(1, "1", 0, 0),
                                            entry(99, std::string(99, 'Z'), 0, 99999),
                                            entry(2, "A\r", 0, 12), entry(0, "", 0, 4)};
  const std::vector<ReadBack> expected = {
      {1, 0, 0, "1"}, {99, 0, 99999, std::string(99, 'Z')}, {2, 0, 12, "A\r"}, {0, 0, 4, ""}};
  EXPECT_EQ(read_back(written(entries)), expected);
}

TEST(TextRun, CutRunReadsTheLinesItStillHolds) {
  const std::string run = "0HJP1\r\n0HJQ2\r\n";
  struct Case {
    size_t length;
    std::vector<ReadBack> expected;
  };
  // A CR that no LF follows stays in the line; a cut code reads its missing digits as '0'.
  const Case cases[] = {
      {0, {}},
      {3, {{0, 0, 99968, ""}}},  // "0HJ0"
      {5, {{1, 0, 0, "1"}}},
      {6, {{1, 0, 0, "1\r"}}},
      {7, {{1, 0, 0, "1"}}},
      {12, {{1, 0, 0, "1"}, {1, 0, 1, "2"}}},
      {13, {{1, 0, 0, "1"}, {1, 0, 1, "2\r"}}},
      {14, {{1, 0, 0, "1"}, {1, 0, 1, "2"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_back(run.substr(0, c.length)), c.expected) << "cut at " << c.length;
  }
  for (size_t length = 0; length <= run.size(); ++length) {
    // The first line takes 7 bytes; from the eighth on, even a lone code digit counts as a second
    // line.
    const size_t lines = length == 0 ? 0 : (length <= 7 ? 1 : 2);
    EXPECT_EQ(read_back(run.substr(0, length)).size(), lines) << "cut at " << length;
  }
}

// The run reader takes lines exactly as the text reader of the project files does.
std::vector<std::string> pieces_by_run_reader(const std::string& bytes, size_t max) {
  MemoryFileSystem fs;
  fs.files["f"] = bytes;
  auto file = fs.open_read("f");
  TextRunReader reader(*file);
  std::vector<std::string> out;
  // Exactly max characters suffice: read_piece adds no NUL, so the count it returns delimits the
  // piece.
  std::vector<char> buf(max);
  while (size_t n = reader.read_piece(buf.data(), max)) out.emplace_back(buf.data(), n);
  return out;
}

std::vector<std::string> pieces_by_text_reader(const std::string& bytes, size_t max) {
  MemoryFileSystem fs;
  fs.files["f"] = bytes;
  auto file = fs.open_read("f");
  TextReader reader(*file);
  std::vector<std::string> out;
  std::string piece;
  while (reader.read_piece(piece, max)) out.push_back(piece);
  return out;
}

TEST(TextRun, ReadsPiecesAsTheTextReader) {
  // With its LF, the x line is exactly 109 characters, one piece; the y line leaves "\n" for a
  // second piece, the z line "z\n".
  const std::string long_line = std::string(108, 'x') + "\r\n" + std::string(109, 'y') + "\r\n" +
                                std::string(110, 'z') + "\n";
  // The first CR is at offset 65535 and its LF at 65536, on either side of a 64 KiB boundary.
  const std::string across_buffer =
      std::string(65535, 'a') + "\r\nb\r" + std::string(65534, 'c') + "\r\r\n";
  const std::string cases[] = {"",           "\n",     "\r\n",  "\r",      "a\rb\r\n",   "\r\r\n",
                               "ab\r\ncd\n", "no end", "end\r", long_line, across_buffer};
  for (const std::string& c : cases) {
    EXPECT_EQ(pieces_by_run_reader(c, kTextRunLineMax), pieces_by_text_reader(c, kTextRunLineMax))
        << c.substr(0, 40);
  }
  // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 random(3);
  const char alphabet[] = {'a', '\r', '\n', '0'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const size_t n = random() % 400;
    for (size_t i = 0; i < n; ++i) bytes += alphabet[random() % 4];
    // Limits of 1 to 12 make pieces often end next to a CR or LF, where a pair must still count as
    // one character.
    const size_t max = 1 + random() % 12;
    EXPECT_EQ(pieces_by_run_reader(bytes, max), pieces_by_text_reader(bytes, max)) << round;
  }
}

}  // namespace
}  // namespace qz
