/*
 * Checks how BlockBuffer cuts a stream of writes into blocks, using a sink that records the size
 * and bytes of each write it is handed. The first two tests feed tables of piece sizes through the
 * buffer, then compare the recorded sizes with the expected ones and the joined output with the
 * input. The third makes the second write fail and expects the call that triggered it to return
 * false.
 */
#include "common/block_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

// The function pointer type only serves to name an instance of the template; the block size is the
// same for every sink.
constexpr size_t kBlock = BlockBuffer<bool (*)(const uint8_t*, size_t)>::kBlockSize;

// Records every write the buffer hands on; the write numbered `fail_at` (from 1) fails.
struct Sink {
  std::vector<size_t>* sizes;
  std::string* bytes;
  // Zero never fails a write, since the size is recorded before the comparison and the count is
  // then at least 1.
  size_t fail_at = 0;
  bool operator()(const uint8_t* p, size_t n) const {
    sizes->push_back(n);
    if (sizes->size() == fail_at) return false;
    bytes->append(reinterpret_cast<const char*>(p), n);
    return true;
  }
};

// Since 251 does not divide the block size, bytes one block apart differ (by 22 modulo 251), so
// swapped or repeated blocks show up in the comparison.
std::string pattern(size_t n, size_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 251);
  return s;
}

TEST(BlockBuffer, HandsOnWholeBlocksAndTheRestAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<size_t> pieces;
    std::vector<size_t> writes;
  };
  // With blocks of 65536 bytes this is 1820 + 5 = 1825 entries, 197100 bytes: three blocks and a
  // rest of 492.
  const size_t entries = 3 * kBlock / 108 + 5;  // index entries of 108 bytes, past three blocks
  const Case cases[] = {
      {"entries of 108 bytes",
       std::vector<size_t>(entries, 108),
       {kBlock, kBlock, kBlock, entries * 108 - 3 * kBlock}},
      {"a few bytes", {3, 4}, {7}},
      {"exactly one block in pieces", {kBlock - 1, 1}, {kBlock}},
      {"a large piece while empty goes straight on", {2 * kBlock + 10}, {2 * kBlock, 10}},
      {"a large piece after a small one fills the block first",
       {10, 2 * kBlock},
       {kBlock, kBlock, 10}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> sizes;
    std::string out;
    BlockBuffer<Sink> buffer(Sink{&sizes, &out});
    std::string in;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      const std::string piece = pattern(c.pieces[i], i);
      in += piece;
      ASSERT_TRUE(buffer.write(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()))
          << c.name;
    }
    ASSERT_TRUE(buffer.flush()) << c.name;
    EXPECT_EQ(sizes, c.writes) << c.name;
    EXPECT_TRUE(out == in) << c.name << ": the bytes arrive unchanged and in order";
  }
}

TEST(BlockBuffer, TheLastBytesGoOnWithWhatIsGathered) {
  struct Case {
    const char* name;
    std::vector<size_t> pieces;  // written before the last bytes
    size_t last;
    std::vector<size_t> writes;
  };
  // In the third case 65526 of the last bytes fill the block begun by 10, the next 65536 go on
  // directly, and 10 remain for the flush.
  const Case cases[] = {
      {"while empty, blocks and rest at once", {}, 2 * kBlock + 10, {2 * kBlock + 10}},
      {"after whole blocks", {kBlock}, 30, {kBlock, 30}},
      {"after gathered bytes, as a write and a flush", {10}, 2 * kBlock, {kBlock, kBlock, 10}},
      {"nothing last", {5}, 0, {5}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> sizes;
    std::string out;
    BlockBuffer<Sink> buffer(Sink{&sizes, &out});
    std::string in;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      const std::string piece = pattern(c.pieces[i], i);
      in += piece;
      ASSERT_TRUE(buffer.write(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    }
    const std::string last = pattern(c.last, 7);
    in += last;
    ASSERT_TRUE(buffer.write_last(reinterpret_cast<const uint8_t*>(last.data()), last.size()))
        << c.name;
    // Nothing is gathered any more, so this flush must add no write to the sizes.
    ASSERT_TRUE(buffer.flush()) << c.name;
    EXPECT_EQ(sizes, c.writes) << c.name;
    EXPECT_TRUE(out == in) << c.name << ": the bytes arrive unchanged and in order";
  }
}

TEST(BlockBuffer, ReportsTheWriteThatFailed) {
  std::vector<size_t> sizes;
  std::string out;
  BlockBuffer<Sink> buffer(Sink{&sizes, &out, 2});
  const std::string block = pattern(kBlock, 0);
  const auto* p = reinterpret_cast<const uint8_t*>(block.data());
  EXPECT_TRUE(buffer.write(p, 100));
  EXPECT_TRUE(buffer.write(p, kBlock - 100));   // the first block is written
  EXPECT_TRUE(buffer.write(p, 100));            // gathered
  EXPECT_FALSE(buffer.write(p, kBlock - 100));  // the second block fails
  // The failed write is recorded too, and only once.
  EXPECT_EQ(sizes, (std::vector<size_t>{kBlock, kBlock}));
}

}  // namespace
}  // namespace qz
