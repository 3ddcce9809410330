#include "common/write_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qz {
namespace {

// A pipe holds far less than this at once, so the writes come back partial and must go on.
TEST(WriteAll, EveryByteReachesTheReaderThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes(1 << 20, 'q');
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  });
  EXPECT_TRUE(write_all(fds[1], bytes.data(), bytes.size()));
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_EQ(received, bytes);
}

TEST(WriteAll, AFailedWriteIsReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  EXPECT_FALSE(write_all(fds[0], "x", 1)) << "the reading end takes no bytes";
  ::close(fds[0]);
  EXPECT_TRUE(write_all(fds[0], "", 0)) << "nothing to write";
}

// More pieces than one call takes, empty ones among them, through a pipe that holds far less
// than all of them at once: every byte arrives, in order.
TEST(WriteAll, PiecesReachTheReaderInOrder) {
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back(i % 7 == 3 ? ""
                               : std::string(static_cast<size_t>(i % 500) + 1, "abcdef"[i % 6]));
    expected += texts.back();
  }
  texts.push_back(std::string(200000, 'z'));
  expected += texts.back();
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string received;
  std::thread reader([&] {
    char buf[1000];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
  });
  EXPECT_TRUE(write_all_pieces(fds[1], pieces.data(), pieces.size()));
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(WriteAll, PiecesThatCannotBeWritten) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  const std::string_view pieces[] = {"", "x", "yz"};
  EXPECT_FALSE(write_all_pieces(fds[0], pieces, 3)) << "the reading end takes no bytes";
  ::close(fds[0]);
  EXPECT_TRUE(write_all_pieces(fds[0], pieces, 1)) << "only an empty piece";
  EXPECT_TRUE(write_all_pieces(fds[0], pieces, 0)) << "no pieces";
}

}  // namespace
}  // namespace qz
