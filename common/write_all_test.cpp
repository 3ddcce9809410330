#include "common/write_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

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

}  // namespace
}  // namespace qz
