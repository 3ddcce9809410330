/*
 * Runs the block readers over in-memory files and compares what they hand out with the bytes
 * stored. Lengths and pieces are set around the 1 MiB block and the 64 KiB direct read, where
 * refilling and end detection change course. BlockedInput also meets files that tell a wrong
 * length, which may size its reads but not decide what is delivered.
 */
#include "indexers/run_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_system_wrapper.h"
#include "common/testing/memory_file_system.h"

namespace qz {
namespace {

using testing::MemoryFileSystem;

// Through the i / 7 term, bytes 1 MiB apart differ by 36 or 37 modulo 256, so a block repeated or
// skipped fails the comparison.
std::string pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

// A file that tells a length other than the bytes it holds, as one cut or grown after it was
// opened does.
struct OtherLength : ReadFileWrapper {
  OtherLength(std::unique_ptr<ReadFile> inner, int64_t more)
      : ReadFileWrapper(std::move(inner)), more_(more) {}
  // The sum is signed because more_ can be negative; it must not fall below zero.
  uint64_t size() override {
    return static_cast<uint64_t>(static_cast<int64_t>(ReadFileWrapper::size()) + more_);
  }
  int64_t more_;
};

TEST(BlockedInput, DeliversTheFileInThePiecesAskedFor) {
  struct Case {
    const char* name;
    size_t bytes;
    size_t piece;
    int64_t told_more;  // the length the file tells beyond the bytes it holds
  };
  // In the last case 1049276 bytes are told as 1047276: the first refill stops there, and the
  // next, with nothing left by the length, still asks for 64 KiB and gets the other 2000.
  const Case cases[] = {
      {"empty", 0, 340, 0},
      {"less than a record", 100, 340, 0},
      {"records across a block's end", kRunBlockSize + 3 * 340 + 17, 340, 0},
      {"exactly one block", kRunBlockSize, 340, 0},
      {"whole blocks and a short tail", 3 * kRunBlockSize + 5, 4096, 0},
      {"pieces larger than a block", 2 * kRunBlockSize + 9, kRunBlockSize + 3, 0},
      {"the file tells more than it holds", kRunBlockSize + 700, 340, 3 * 340},
      {"the file holds more than it tells", kRunBlockSize + 700, 340, -2000},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    fs.files["H"] = pattern(c.bytes);
    OtherLength file(fs.open_read("H"), c.told_more);
    std::unique_ptr<char[]> block(new char[kRunBlockSize]);
    BlockedInput in(file, block.get());
    std::string got;
    std::string piece(c.piece, '\0');
    for (;;) {
      const size_t n = in.read(piece.data(), piece.size());
      got.append(piece, 0, n);
      // The position counts bytes handed out, not those waiting in the block.
      EXPECT_EQ(in.tell(), got.size()) << c.name;
      if (n < piece.size()) break;
    }
    EXPECT_TRUE(got == fs.files["H"]) << c.name << ": " << got.size() << " of " << c.bytes;
    EXPECT_EQ(in.read(piece.data(), 1), 0u) << c.name;
  }
}

TEST(BlockedInput, ReadsOnFromASeek) {
  MemoryFileSystem fs;
  fs.files["H"] = pattern(2 * kRunBlockSize);
  auto file = fs.open_read("H");
  std::unique_ptr<char[]> block(new char[kRunBlockSize]);
  BlockedInput in(*file, block.get());
  char b[8];
  ASSERT_EQ(in.read(b, sizeof b), sizeof b);
  // Lies past the block buffered by the first read, so leftover bytes would show.
  const uint64_t at = kRunBlockSize + 11;
  ASSERT_TRUE(in.seek(at));
  EXPECT_EQ(in.tell(), at);
  ASSERT_EQ(in.read(b, sizeof b), sizeof b);
  EXPECT_EQ(std::string(b, sizeof b), fs.files["H"].substr(at, sizeof b));
}

TEST(RunBuffer, ReadsARunToItsEndWhateverItsLength) {
  for (size_t bytes : {size_t{0}, size_t{5}, kDirectReadSize - 1, kDirectReadSize, kRunBlockSize,
                       kRunBlockSize + 1, 2 * kRunBlockSize, 2 * kRunBlockSize + kDirectReadSize}) {
    MemoryFileSystem fs;
    fs.files["R"] = pattern(bytes);
    auto file = fs.open_read("R");
    RunBuffer<> run(*file, 16);
    std::string got;
    for (;;) {
      const std::string_view unread = run.unread(16);
      if (unread.empty()) break;
      const size_t take = unread.size() < 16 ? unread.size() : 16;
      got.append(unread.substr(0, take));
      run.consume(take);
    }
    // At 2 MiB the last read fills its block, and the end is known only because it delivered all
    // the length had left.
    EXPECT_TRUE(run.at_end()) << bytes;
    EXPECT_TRUE(got == fs.files["R"]) << bytes << ": " << got.size();
  }
}

}  // namespace
}  // namespace qz
