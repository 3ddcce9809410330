#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/file_system.h"
#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(RealFileSystem, ReadSeekAndSize) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i % 251);
  write_file(dir.file("f.bin"), data);
  auto f = real_file_system().open_read(dir.file("F.BIN"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), data.size());
  std::string got(100, '\0');
  ASSERT_EQ(f->read(got.data(), 100), 100u);
  EXPECT_EQ(got, data.substr(0, 100));
  ASSERT_TRUE(f->seek(150000));
  EXPECT_EQ(f->tell(), 150000u);
  got.assign(70000, '\0');
  EXPECT_EQ(f->read(got.data(), got.size()), 50000u);
  EXPECT_EQ(got.substr(0, 50000), data.substr(150000));
  EXPECT_EQ(f->read(got.data(), 1), 0u);
}

TEST(RealFileSystem, SeeksInsideAndOutsideTheBufferedBytes) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>((i * 7) % 253);
  write_file(dir.file("f.bin"), data);
  auto f = real_file_system().open_read(dir.file("f.bin"));
  ASSERT_TRUE(f);
  const uint64_t positions[] = {0, 2, 340, 0, 4095, 4096, 5000, 100, 299990, 120000, 119999};
  for (uint64_t pos : positions) {
    ASSERT_TRUE(f->seek(pos)) << pos;
    std::string got(340, '\0');
    size_t n = f->read(got.data(), got.size());
    size_t want = std::min<size_t>(340, data.size() - pos);
    ASSERT_EQ(n, want) << "at " << pos;
    EXPECT_EQ(got.substr(0, n), data.substr(pos, n)) << "at " << pos;
    EXPECT_EQ(f->tell(), pos + n) << "at " << pos;
  }
}

TEST(RealFileSystem, CreateEmptiesAppendAdds) {
  TempDir dir;
  auto& fs = real_file_system();
  write_file(dir.file("out.qzs"), "old contents");
  {
    auto w = fs.create(dir.file("out.qzs"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write("new", 3));
    EXPECT_TRUE(w->close());
  }
  EXPECT_EQ(read_file(dir.file("out.qzs")), "new");
  {
    auto w = fs.append(dir.file("OUT.QZS"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write("er", 2));
    EXPECT_TRUE(w->close());
  }
  EXPECT_EQ(read_file(dir.file("out.qzs")), "newer");
  EXPECT_FALSE(fs.open_read(dir.file("missing")));
  EXPECT_FALSE(fs.open_read(dir.path()));  // a directory is not a file
}

TEST(RealFileSystem, CreateNewNeverTakesAnExistingNameOrLink) {
  TempDir dir;
  auto& fs = real_file_system();
  write_file(dir.file("taken"), "keep");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("dangling").c_str()), 0);
  EXPECT_FALSE(fs.create_new(dir.file("taken")));
  EXPECT_FALSE(fs.create_new(dir.file("TAKEN")));
  EXPECT_FALSE(fs.create_new(dir.file("dangling")));
  EXPECT_FALSE(testing::file_exists(dir.file("target")));
  EXPECT_EQ(read_file(dir.file("taken")), "keep");
  EXPECT_TRUE(fs.exists(dir.file("dangling")));
  auto w = fs.create_new(dir.file("fresh"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(fs.remove(dir.file("fresh")));
  EXPECT_FALSE(fs.exists(dir.file("fresh")));
}

TEST(RealFileSystem, WriteErrorIsReported) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto w = real_file_system().create("/dev/full");
  ASSERT_TRUE(w);
  std::string block(1000, 'x');
  bool ok = w->write(block.data(), block.size());
  ok = w->close() && ok;
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace qz
