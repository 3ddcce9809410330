/*
 * Exercises the FileSystem interface on real files, links, folders, FIFOs and devices, mostly
 * inside a fresh temporary folder, so that no test depends on another. A test sets the scene with
 * plain helpers or system calls, acts through real_file_system(), and then looks at the disk again
 * as well as at the value returned. Bytes written may sit in a buffer until close() or commit(),
 * so contents are read back after those calls. The umask belongs to the whole process, and the
 * tests that change it put it back. Two small fakes stand in where a disk cannot easily show the
 * behaviour: a file whose length lies, and a file system that notes its calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/file_system_wrapper.h"
#include "common/name_beside.h"
#include "common/process_number_name.h"
#include "common/testing/temp_dir.h"

namespace qz {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(RealFileSystem, ReadSeekAndSize) {
  TempDir dir;
  std::string data;
  // The pattern repeats every 251 bytes, a prime, so it never lines up with the power-of-two
  // blocks of the reader: bytes delivered from a block too early or too late would differ.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i % 251);
  write_file(dir.file("f.bin"), data);
  // The file on disk is f.bin. Where letter case counts, opening the name as built fails and the
  // DOS lookup has to find it.
  auto f = real_file_system().open_read(dir.file("F.BIN"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->size(), data.size());
  std::string got(100, '\0');
  ASSERT_EQ(f->read(got.data(), 100), 100u);
  EXPECT_EQ(got, data.substr(0, 100));
  ASSERT_TRUE(f->seek(150000));
  EXPECT_EQ(f->tell(), 150000u);
  // 70000 bytes are more than the 65536 of the reader's buffer, so this read goes straight into
  // `got`. It brings the 50000 bytes left after 150000; the remaining 20000 are then tried through
  // the buffer, which meets the end of the file and stops the loop.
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
  // The read at 0 buffers 4096 bytes, so 2, 340 and 0 again are served from memory, while the read
  // at 4095 takes one byte from that block and refills for the other 339. 100 then lies before the
  // current block, 299990 has only 10 bytes left to deliver, and 119999 is one byte before the
  // block read for 120000, just outside it.
  const uint64_t positions[] = {0, 2, 340, 0, 4095, 4096, 5000, 100, 299990, 120000, 119999};
  for (uint64_t pos : positions) {
    ASSERT_TRUE(f->seek(pos)) << pos;
    std::string got(340, '\0');
    size_t n = f->read(got.data(), got.size());
    size_t want = std::min<size_t>(340, data.size() - pos);
    ASSERT_EQ(n, want) << "at " << pos;
    EXPECT_EQ(got.substr(0, n), data.substr(pos, n)) << "at " << pos;
    // The position must count the bytes delivered, not those read ahead into the buffer: after 340
    // bytes at 0 it is 340, though 4096 were fetched.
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
    // append() resolves the name by the DOS lookup before it opens with O_CREAT. Without that,
    // OUT.QZS would become a second file and out.qzs would still hold "new".
    auto w = fs.append(dir.file("OUT.QZS"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->write("er", 2));
    EXPECT_TRUE(w->close());
  }
  EXPECT_EQ(read_file(dir.file("out.qzs")), "newer");
  EXPECT_FALSE(fs.open_read(dir.file("missing")));
  // The system lets a folder be opened for reading, so it is the fstat after the open that turns
  // it down.
  EXPECT_FALSE(fs.open_read(dir.path()));  // a directory is not a file
}

TEST(RealFileSystem, RewriteLeavesTheBytesWrittenAsCreateDoes) {
  TempDir dir;
  auto& fs = real_file_system();
  struct Case {
    const char* name;
    std::string old_bytes;  // empty: no file before
    std::string new_bytes;
  };
  const std::string large(200000, 'L');
  // rewrite() does not empty the file at the open; close() cuts it to the count of bytes taken
  // when that is below the old size. So 7 bytes over 200000 are cut to 7, 200004 over 1 need no
  // cut, and 0 over 9 leave an empty file.
  const Case cases[] = {
      {"no file before", "", "side lines\r\n"},
      {"a longer file is cut", large, "short\r\n"},
      {"a shorter file grows", "x", large + "tail"},
      {"nothing written empties it", "old bytes", ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("P.qzt");
    ::unlink(path.c_str());
    if (!c.old_bytes.empty()) write_file(path, c.old_bytes);
    auto w = fs.rewrite(path);
    ASSERT_TRUE(w) << c.name;
    EXPECT_TRUE(w->write(c.new_bytes.data(), c.new_bytes.size())) << c.name;
    EXPECT_TRUE(w->close()) << c.name;
    EXPECT_TRUE(read_file(path) == c.new_bytes) << c.name;
  }
  // A device is written as create() writes it, never cut.
  auto w = fs.rewrite("/dev/null");
  // /dev/null opens but is no regular file, so rewrite() closes it and hands the name to create(),
  // whose writer makes no cut at its close.
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->write("x", 1));
  EXPECT_TRUE(w->close());
}

TEST(RealFileSystem, CreateNewNeverTakesAnExistingNameOrLink) {
  TempDir dir;
  auto& fs = real_file_system();
  write_file(dir.file("taken"), "keep");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("dangling").c_str()), 0);
  EXPECT_FALSE(fs.create_new(dir.file("taken")));
  // O_EXCL alone would accept TAKEN as a new name where letter case counts; it is the lookup ahead
  // of the open that refuses it.
  EXPECT_FALSE(fs.create_new(dir.file("TAKEN")));
  EXPECT_FALSE(fs.create_new(dir.file("dangling")));
  EXPECT_FALSE(testing::file_exists(dir.file("target")));
  EXPECT_EQ(read_file(dir.file("taken")), "keep");
  // A link that leads nowhere still occupies its name: the lookup behind exists() reports the link
  // itself, not what it points to.
  EXPECT_TRUE(fs.exists(dir.file("dangling")));
  auto w = fs.create_new(dir.file("fresh"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(fs.remove(dir.file("fresh")));
  EXPECT_FALSE(fs.exists(dir.file("fresh")));
}

TEST(RealFileSystem, CreateNewExactIsTakenOnlyByTheExactNameOrLink) {
  TempDir dir;
  auto& fs = real_file_system();
  write_file(dir.file("taken"), "keep");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("dangling").c_str()), 0);
  EXPECT_FALSE(fs.create_new_exact(dir.file("taken")));
  // No lookup runs here, so O_EXCL alone protects the link: with it the system refuses a link at
  // the name instead of creating the file it points to.
  EXPECT_FALSE(fs.create_new_exact(dir.file("dangling")));
  EXPECT_FALSE(testing::file_exists(dir.file("target")));
  EXPECT_EQ(read_file(dir.file("taken")), "keep");
  // Another spelling of a taken name is a name of its own here.
  auto other = fs.create_new_exact(dir.file("TAKEN"));
  // This holds where the folder tells letter cases apart, as the test expects of the temporary
  // folder.
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->write("new", 3));
  EXPECT_TRUE(other->close());
  EXPECT_EQ(read_file(dir.file("TAKEN")), "new");
  EXPECT_EQ(read_file(dir.file("taken")), "keep");
}

TEST(RealFileSystem, WriteErrorIsReported) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto w = real_file_system().create("/dev/full");
  ASSERT_TRUE(w);
  std::string block(1000, 'x');
  // A block this small may only be buffered, so write() can succeed although the device takes
  // nothing. The loss then shows at close(), which is why both results count.
  bool ok = w->write(block.data(), block.size());
  // close() stands first so that it is called even when the write has already failed; `ok &&
  // w->close()` would skip it.
  ok = w->close() && ok;
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

using testing::file_exists;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

bool write_text(WriteFile& f, const std::string& text) { return f.write(text.data(), text.size()); }

TEST(RealFileSystem, AReplacingFileTakesThePlaceOfTheOldOneOnlyWhenCommitted) {
  struct Case {
    const char* name;
    const char* old_content;  // nullptr: no file before
    bool commit;
    const char* after;  // nullptr: no file after
  };
  // The four cases cross whether an old file exists with whether commit() is called. Dropping the
  // writer must leave the folder as if replace() had never been called.
  const Case cases[] = {
      {"new file, committed", nullptr, true, "new"},
      {"new file, dropped", nullptr, false, nullptr},
      {"old file, committed", "old", true, "new"},
      {"old file, dropped", "old", false, "old"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.old_content) write_file(dir.file("P.qze"), c.old_content);
    {
      // The writer lives only to the end of this block. Without a commit() its destructor closes
      // and deletes the temporary file; after a successful one the state is already "moved" and
      // the destructor leaves the file alone.
      auto w = real_file_system().replace(dir.file("P.qze"));
      ASSERT_TRUE(w) << c.name;
      ASSERT_TRUE(write_text(*w, "new")) << c.name;
      // While it is written, the old file is there as it was, the new one beside it.
      EXPECT_EQ(file_exists(dir.file("P.qze")), c.old_content != nullptr) << c.name;
      if (c.old_content) {
        EXPECT_EQ(read_file(dir.file("P.qze")), c.old_content) << c.name;
      }
      // The folder is new, so the plain tag is free and no letter is used: process 1234 writes to
      // P.qze~001234.
      const std::string tag = process_number_tag(static_cast<long>(::getpid()), '\0');
      // The three bytes are still in the writer's memory, so the temporary reads as empty.
      // commit() has to flush them before the rename, or an empty file would take the name.
      EXPECT_EQ(read_file(dir.file("P.qze~" + tag)), "") << c.name << ": still buffered";
      if (c.commit) {
        EXPECT_TRUE(w->commit()) << c.name;
      }
    }
    EXPECT_EQ(file_exists(dir.file("P.qze")), c.after != nullptr) << c.name;
    if (c.after) {
      EXPECT_EQ(read_file(dir.file("P.qze")), c.after) << c.name;
    }
    // Exactly one name after a commit or over a kept old file, and none for a new file that was
    // dropped: the temporary has to be gone in each case.
    EXPECT_EQ(names_in(dir.path()).size(), c.after ? 1u : 0u) << c.name << ": a temporary is left";
  }
}

// Around the folder's limit of a name's length: a name that fits while its temporary name
// would not gets a temporary of the name cut to leave room for "~" and the six characters.
TEST(RealFileSystem, AReplacingFileOfALongNameTakesAShorterTemporaryBesideIt) {
  TempDir dir;
  const size_t limit = folder_name_max(dir.file("P.qze"));
  ASSERT_GT(limit, 8u);
  const std::string suffix = "~" + process_number_tag(static_cast<long>(::getpid()), '\0');
  // The suffix is 7 bytes. With a limit of 255, names of 247 and 248 bytes leave room for it (254
  // and 255 in all), while 249, 254 and 255 have to be cut to 248 for the temporary. 256 is one
  // byte more than the folder can hold.
  for (const size_t length : {limit - 8, limit - 7, limit - 6, limit - 1, limit, limit + 1}) {
    const std::string name = std::string(length - 4, 'P') + ".qze";
    const std::string what = std::to_string(length) + " bytes";
    write_file(dir.file("old"), "old");  // a name that always fits, to stand for the old file
    if (length <= limit) std::filesystem::rename(dir.file("old"), dir.file(name));
    auto w = real_file_system().replace(dir.file(name));
    // The check ahead of the temporary accepts a missing file but no other lstat error. A name
    // that is too long gives a different one, so replace() refuses before it creates anything.
    if (length > limit) {
      EXPECT_EQ(w, nullptr) << what << ": a name the folder cannot hold";
      std::filesystem::remove(dir.file("old"));
      continue;
    }
    ASSERT_TRUE(w) << what;
    ASSERT_TRUE(write_text(*w, "new")) << what;
    // With a limit of 255 and a name of 254 bytes the first 248 stay, and 248 + 7 fills the limit
    // exactly. A name of 247 bytes is kept whole.
    const std::string temporary = name.substr(0, std::min(length, limit - suffix.size())) + suffix;
    // In byte order the name comes before its temporary: it is either the beginning of it, or has
    // a 'P' or an 'e' where the temporary has '~', which is greater than both.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{name, temporary})) << what;
    EXPECT_TRUE(w->commit()) << what;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name}) << what;
    EXPECT_EQ(read_file(dir.file(name)), "new") << what;
    std::filesystem::remove(dir.file(name));
  }
}

TEST(RealFileSystem, WhatAReplacingFileReplaces) {
  TempDir dir;
  auto& fs = real_file_system();
  // A link is replaced, its target never written.
  write_file(dir.file("target"), "kept");
  ASSERT_EQ(::symlink("target", dir.file("link.qze").c_str()), 0);
  // The DOS lookup decides the name replaced.
  std::filesystem::create_directory(dir.file("Sub"));
  write_file(dir.file("Sub/p.QZS"), "old");
  // A folder at the name cannot be replaced.
  std::filesystem::create_directory(dir.file("folder.qze"));
  // For the second name the backslash has to be taken as a separator, "sub" found as Sub and P.qzs
  // as p.QZS. The temporary is then made inside Sub, beside the file, so that the rename stays
  // within one folder.
  for (const char* name : {"link.qze", "sub\\P.qzs"}) {
    auto w = fs.replace(dir.file(name));
    ASSERT_TRUE(w) << name;
    write_text(*w, "new");
    EXPECT_TRUE(w->commit()) << name;
  }
  // rename() acts on the link itself. Writing through the link would have changed this file and
  // left the link in place.
  EXPECT_EQ(read_file(dir.file("target")), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link.qze")));
  EXPECT_EQ(read_file(dir.file("link.qze")), "new");
  EXPECT_EQ(read_file(dir.file("Sub/p.QZS")), "new");
  EXPECT_EQ(names_in(dir.file("Sub")), std::vector<std::string>{"p.QZS"});
  EXPECT_EQ(fs.replace(dir.file("folder.qze")), nullptr);
  // A missing folder passes the check for what stands at the name, since nothing stands there; it
  // is creating the temporary inside it that fails.
  EXPECT_EQ(fs.replace(dir.file("no such folder/P.qze")), nullptr);
  // Neither refusal above may leave a temporary behind, and a committed one has lost its temporary
  // name.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"Sub", "folder.qze", "link.qze", "target"}));
}

TEST(RealFileSystem, AReplacingFileKeepsThePermissionBitsOfTheOldOne) {
  TempDir dir;
  // The mask is fixed so that a new file has known bits: 0666 without 022 is 0644, whatever mask
  // the tests were started with.
  const mode_t old_mask = ::umask(022);
  struct Case {
    const char* name;
    mode_t old_mode;  // 0: no old file
    mode_t expected;
  };
  // The bits are set with fchmod, which the umask does not touch. That is what keeps 0664: passed
  // to open() under the mask 022 it would come out as 0644.
  const Case cases[] = {
      {"no old file: as created anew", 0, 0644},
      {"owner only", 0600, 0600},
      {"group may write", 0664, 0664},
      {"everyone may read only", 0444, 0444},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".qzs");
    if (c.old_mode) {
      write_file(path, "old");
      ::chmod(path.c_str(), c.old_mode);
    }
    auto w = real_file_system().replace(path);
    ASSERT_TRUE(w) << c.name;  // root may replace a read-only file
    // The bits are taken from the old file here, as the temporary is closed, and not when
    // replace() opened it. They are on the file before the rename, so the name never shows the new
    // content with other bits.
    EXPECT_TRUE(w->commit()) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
  }
  ::umask(old_mask);
}

TEST(RealFileSystem, AReplacingFileThatCannotBeWrittenIsNeverMoved) {
  TempDir dir;
  write_file(dir.file("P.qze"), "old");
  // A temporary name that is taken passes to the next one.
  const long pid = static_cast<long>(::getpid());
  // With process number 1234 this takes P.qze~001234. The exclusive create then fails with EEXIST,
  // and the loop goes on to P.qze~a01234.
  write_file(dir.file("P.qze~" + process_number_tag(pid, '\0')), "someone else's");
  auto w = real_file_system().replace(dir.file("P.qze"));
  ASSERT_TRUE(w);
  EXPECT_TRUE(file_exists(dir.file("P.qze~" + process_number_tag(pid, 'a'))));
  write_text(*w, "new");
  // The folder goes away under the name: the move fails and the temporary file goes.
  std::filesystem::remove(dir.file("P.qze"));
  // A file cannot be renamed onto a folder, so commit() writes and closes the temporary without
  // trouble and fails only at its last step.
  std::filesystem::create_directory(dir.file("P.qze"));
  write_file(dir.file("P.qze/inside"), "");
  EXPECT_FALSE(w->commit());
  // The first failure deleted the temporary and noted that it is gone. The second call answers
  // from that state and neither closes nor renames again.
  EXPECT_FALSE(w->commit()) << "a failed commit stays failed";
  // What remains is the folder and the file that held the plain temporary name from the start.
  // Only the writer's own temporary, the one with the 'a', is deleted.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"P.qze", "P.qze~" + process_number_tag(pid, '\0')}));
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(RealFileSystem, OpenReadRegularRefusesWhatIsNotAFileWithoutBlocking) {
  testing::TempDir dir;
  testing::write_file(dir.file("Picture.PCC"), "header");
  // Nothing opens this FIFO for writing, so a plain open for reading would wait for ever and hang
  // the test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.file("fifo.pcc").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("folder.pcc"));
  // The stat follows links, so the device is seen for what it is; read as a file, it would deliver
  // zeros without end.
  std::filesystem::create_symlink("/dev/zero", dir.file("device.pcc"));
  std::filesystem::create_symlink("Picture.PCC", dir.file("link.pcc"));
  struct Case {
    const char* name;
    bool opened;
  };
  const Case cases[] = {
      {"picture.pcc", true},  // found the DOS way
      {"link.pcc", true},     // a link to a regular file is that file
      {"fifo.pcc", false},   {"folder.pcc", false}, {"device.pcc", false}, {"gone.pcc", false},
  };
  for (const Case& c : cases) {
    auto f = real_file_system().open_read_regular(dir.file(c.name));
    EXPECT_EQ(f != nullptr, c.opened) << c.name;
    if (f) {
      char buf[6];
      // Six bytes are the whole of "header", so a full read shows that the name led to
      // Picture.PCC.
      EXPECT_EQ(f->read(buf, sizeof buf), 6u) << c.name;
    }
  }
}

}  // namespace
}  // namespace qz

namespace qz {
namespace {

TEST(RealFileSystem, ReadsByNumberAfterJumpsDeliverTheRecords) {
  // Records of 340 bytes read out of order, again, past the end and across a large read, as
  // the generator reads the hierarchy: each delivers its own bytes and leaves the position
  // after them.
  TempDir dir;
  std::string data;
  // 34017 bytes: records 0 to 99 are whole, record 100 at 34000 has only 17 bytes, and record 101
  // at 34340 lies past the end and delivers none.
  for (int i = 0; i < 340 * 100 + 17; ++i) data += static_cast<char>((i * 13) % 241);
  write_file(dir.file("p.qzh"), data);
  auto f = real_file_system().open_read(dir.file("P.QZH"));
  ASSERT_TRUE(f);
  // Then back and forth between two places, as between a menu entry's record and those of
  // its items: each place read on past the block read for it.
  const int records[] = {12, 13, 12, 0,  99, 100, 1,  2,  3, 60, 12, 101, 59, 3,  48, 49,
                         50, 4,  48, 51, 59, 60,  61, 62, 5, 63, 4,  64,  65, 76, 77, 6};
  // The read for record 0 buffers bytes 0 to 4095. After 99 and 100, the jump back to record 1 at
  // 340 swaps that kept block in without a read. Record 12 after 60 starts at 4080, and 4080 + 512
  // is beyond 4096, so the block is not reused for its last 16 bytes and a new one is read from
  // 4080.
  for (int r : records) {
    const uint64_t pos = static_cast<uint64_t>(r) * 340;
    std::string got(340, '\0');
    ASSERT_TRUE(f->seek(pos)) << r;
    const size_t n = read_up_to(*f, got.data(), got.size());
    const size_t want = pos < data.size() ? std::min<size_t>(340, data.size() - pos) : 0;
    ASSERT_EQ(n, want) << "record " << r;
    // The start is held to the data's length because substr() throws when it begins past the end,
    // as it would for record 101.
    EXPECT_EQ(got.substr(0, n), data.substr(std::min<size_t>(pos, data.size()), n)) << r;
    EXPECT_EQ(f->tell(), pos + n) << r;
  }
  // Ten bytes more than the file has. 34027 is under the 65536 from which reads bypass the buffer,
  // so the answer is pieced together from several blocks and must stop at the end.
  std::string all(data.size() + 10, '\0');
  ASSERT_TRUE(f->seek(0));
  EXPECT_EQ(f->read(all.data(), all.size()), data.size());
  EXPECT_EQ(all.substr(0, data.size()), data);
}

TEST(RealFileSystem, TheExactNameAndTheDosLookupFindTheSameFile) {
  // A name that exists as built and one that exists only in another letter case are the same
  // file to every way of opening; a rewrite of the other-case name writes over the file that
  // stands there and makes no second one.
  TempDir dir;
  write_file(dir.file("Side.QZT"), "old side lines");
  write_file(dir.file("Pic.PCC"), "picture");
  FileSystem& fs = real_file_system();
  for (const char* name : {"Side.QZT", "side.qzt", "SIDE.QZT"}) {
    auto f = fs.open_read(dir.file(name));
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(f->size(), 14u) << name;
  }
  for (const char* name : {"Pic.PCC", "pic.pcc"}) {
    auto f = fs.open_read_regular(dir.file(name));
    ASSERT_TRUE(f) << name;
    EXPECT_EQ(f->size(), 7u) << name;
  }
  EXPECT_FALSE(fs.open_read(dir.file("missing.qzt")));
  EXPECT_FALSE(fs.open_read(dir.file("")));
  EXPECT_FALSE(fs.open_read_regular(dir.file("missing.pcc")));

  // The open of side.qzt fails first, and the lookup then leads to Side.QZT. Three bytes replace
  // fourteen, so the close also has to cut the old tail.
  auto w = fs.rewrite(dir.file("side.qzt"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->write("new", 3));
  ASSERT_TRUE(w->close());
  EXPECT_EQ(read_file(dir.file("Side.QZT")), "new");
  // Where letter case is ignored both names exist and are one file, which is fine; the check fails
  // only when side.qzt is a second file of its own.
  EXPECT_FALSE(std::filesystem::exists(dir.file("side.qzt")) &&
               !std::filesystem::equivalent(dir.file("side.qzt"), dir.file("Side.QZT")));

  // A name that does not exist yet is created as built.
  auto made = fs.rewrite(dir.file("New.QZT"));
  ASSERT_TRUE(made);
  ASSERT_TRUE(made->write("lines", 5));
  ASSERT_TRUE(made->close());
  EXPECT_EQ(read_file(dir.file("New.QZT")), "lines");
}

// A whole file is read only when it is a regular file within the limit; anything else is
// told apart without blocking, a link that leads nowhere counting as nothing.
TEST(RealFileSystem, ReadWholeReadsOnlyARegularFileWithinTheLimit) {
  TempDir dir;
  write_file(dir.file("ten"), "0123456789");
  write_file(dir.file("empty"), "");
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  ::mkdir(dir.file("folder").c_str(), 0755);
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("ten").c_str(), dir.file("link").c_str()), 0);
  struct Case {
    const char* name;
    uint64_t limit;
    WholeRead result;
    const char* bytes;
  };
  // The limit is inclusive: ten bytes pass with 10 and are too large with 9. The dangling link is
  // found by its name, but the stat that follows it fails, which makes it kNotFound.
  const Case cases[] = {
      {"ten", 10, WholeRead::kRead, "0123456789"},
      {"TEN", 100, WholeRead::kRead, "0123456789"},  // looked up as DOS would
      {"link", 100, WholeRead::kRead, "0123456789"},
      {"empty", 0, WholeRead::kRead, ""},
      {"ten", 9, WholeRead::kTooLarge, ""},
      {"fifo", 100, WholeRead::kNotARegularFile, ""},
      {"folder", 100, WholeRead::kNotARegularFile, ""},
      {"dangling", 100, WholeRead::kNotFound, ""},
      {"missing", 100, WholeRead::kNotFound, ""},
  };
  for (const Case& c : cases) {
    // The old text shows that `bytes` is cleared in the failing cases too, so a caller cannot take
    // the content of an earlier read for this one.
    std::string bytes = "left from before", why;
    EXPECT_EQ(real_file_system().read_whole(dir.file(c.name), c.limit, bytes, why), c.result)
        << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

// A file that delivers fewer or more bytes than its length said was not read whole.
TEST(FileSystem, AFileThatDoesNotDeliverItsLengthIsNotReadWhole) {
  // Claims one length and delivers another. seek() refuses and tell() stays at 0, so
  // read_whole_of() has only size() and read() to go by.
  class ShortFile : public ReadFile {
   public:
    ShortFile(uint64_t size, size_t delivers) : size_(size), left_(delivers) {}
    size_t read(void* buf, size_t n) override {
      const size_t take = std::min(n, left_);
      std::fill_n(static_cast<char*>(buf), take, 'x');
      left_ -= take;
      return take;
    }
    bool seek(uint64_t) override { return false; }
    uint64_t tell() const override { return 0; }
    uint64_t size() override { return size_; }

   private:
    uint64_t size_;
    size_t left_;
  };
  struct Case {
    uint64_t size;
    size_t delivers;
    uint64_t limit;
    WholeRead result;
  };
  // Three bytes where 5 were promised are an error, and so are 6 while the limit leaves room for
  // them. With a limit of 5 the sixth byte also exceeds what the caller allows, and that answer
  // wins: kTooLarge.
  const Case cases[] = {
      {5, 5, 5, WholeRead::kRead},        {5, 3, 100, WholeRead::kReadError},
      {5, 6, 100, WholeRead::kReadError}, {5, 6, 5, WholeRead::kTooLarge},
      {0, 0, 0, WholeRead::kRead},
  };
  for (const Case& c : cases) {
    ShortFile file(c.size, c.delivers);
    std::string bytes, why;
    EXPECT_EQ(read_whole_of(file, c.limit, bytes, why), c.result) << c.size << " " << c.delivers;
    // The reason is filled in for the read error alone; kTooLarge leaves it empty, as the result
    // says enough.
    EXPECT_EQ(why, c.result == WholeRead::kReadError ? "it changed while it was read" : "");
    EXPECT_EQ(bytes.size(), c.result == WholeRead::kRead ? c.size : 0u);
  }
}

TEST(RealFileSystem, WhatStandsAtAPathWithAndWithoutFollowingALink) {
  TempDir dir;
  write_file(dir.file("file"), "x");
  ::mkdir(dir.file("folder").c_str(), 0755);
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  ASSERT_EQ(::symlink(dir.file("folder").c_str(), dir.file("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  struct Case {
    const char* name;
    Standing at;
    Standing through;
  };
  // `at` is what lstat sees and `through` what stat sees, so they differ only for the two links.
  // Following the dangling one finds nothing.
  const Case cases[] = {
      {"file", Standing::kFile, Standing::kFile},
      {"folder", Standing::kFolder, Standing::kFolder},
      {"fifo", Standing::kOther, Standing::kOther},
      {"to-folder", Standing::kLink, Standing::kFolder},
      {"dangling", Standing::kLink, Standing::kNothing},
      {"FILE", Standing::kNothing, Standing::kNothing},  // exact names only
  };
  for (const Case& c : cases) {
    // Without the second argument the link itself is reported.
    EXPECT_EQ(real_file_system().standing(dir.file(c.name)), c.at) << c.name;
    EXPECT_EQ(real_file_system().standing(dir.file(c.name), true), c.through) << c.name;
  }
}

TEST(RealFileSystem, FullAndResolvedPaths) {
  TempDir dir;
  // The temporary folder may itself be reached through a link, and the paths returned have their
  // links resolved, so the expected ones must start from the resolved folder.
  const std::string root = std::filesystem::canonical(dir.path()).string();
  ::mkdir(dir.file("real").c_str(), 0755);
  write_file(dir.file("real/pic.pcx"), "x");
  ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("via").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
  FileSystem& fs = real_file_system();
  // The link is resolved, ".." is worked out and the slash at the end is dropped, so that one
  // folder has one spelling.
  EXPECT_EQ(fs.full_path(dir.file("via/../real/")), root + "/real");
  // new/x does not exist: the part that does is resolved through the link and the rest is appended
  // as it stands.
  EXPECT_EQ(fs.full_path(dir.file("via/new/x")), root + "/real/new/x");
  // Unlike full_path(), this one needs something at the name and looks it up the DOS way, so
  // PIC.PCX comes back as pic.pcx, the spelling on disk.
  EXPECT_EQ(fs.resolved_path(dir.file("via/PIC.PCX")), root + "/real/pic.pcx");
  EXPECT_EQ(fs.resolved_path(dir.file("dangling")), "");
  EXPECT_EQ(fs.resolved_path(dir.file("missing")), "");
}

// The folder calls make, list and remove what they name, and only that.
TEST(RealFileSystem, FoldersAreMadeListedAndRemoved) {
  TempDir dir;
  FileSystem& fs = real_file_system();
  std::string why;
  ASSERT_TRUE(fs.make_folder(dir.file("made"), why)) << why;
  EXPECT_FALSE(fs.make_folder(dir.file("made"), why));
  // The reason is the system's own text for the error, here EEXIST; a folder that already stands
  // is a failure, not a success.
  EXPECT_EQ(why, "File exists");
  EXPECT_FALSE(fs.make_folder(dir.file("none/made"), why));
  EXPECT_EQ(why, "No such file or directory");

  const std::string staging = fs.make_temporary_folder(dir.path(), "qz-x-");
  // rfind() with position 0 can match only at the very start, so this asks whether the path begins
  // with the prefix.
  ASSERT_EQ(staging.rfind(dir.file("qz-x-"), 0), 0u) << staging;
  // mkdtemp() puts six characters of its choice in place of the six X's, which makes the name
  // unique.
  EXPECT_EQ(staging.size(), dir.file("qz-x-").size() + 6);
  struct stat st;
  ASSERT_EQ(::stat(staging.c_str(), &st), 0);
  // mkdtemp() gives the folder to its owner alone, unlike make_folder(), which asks for 0777 less
  // the umask.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs.make_temporary_folder(dir.file("none"), "qz-x-"), "");

  write_file(staging + "/a", "1");
  ::mkdir((staging + "/sub").c_str(), 0755);
  write_file(staging + "/sub/b", "2");
  write_file(dir.file("kept"), "k");
  ASSERT_EQ(::symlink(dir.file("kept").c_str(), (staging + "/sub/link").c_str()), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(fs.list_folder(staging, names, why));
  // A folder is listed in no particular order, so the names are sorted before they are compared.
  // "b" and "link" are missing rightly: only the top level is listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "sub"}));
  EXPECT_FALSE(fs.list_folder(dir.file("none"), names, why));

  EXPECT_FALSE(fs.remove_folder(staging));         // not empty
  EXPECT_FALSE(fs.remove_file(staging + "/sub"));  // a folder, never removed as a file
  EXPECT_TRUE(fs.remove_tree(staging));
  EXPECT_EQ(testing::names_in(dir.path()), (std::vector<std::string>{"kept", "made"}));
  EXPECT_EQ(read_file(dir.file("kept")), "k");  // a link inside is removed, not followed
  EXPECT_TRUE(fs.remove_folder(dir.file("made")));
  ASSERT_EQ(::symlink(dir.file("kept").c_str(), dir.file("to-kept").c_str()), 0);
  // unlink() removes the link and not the file it leads to, so "kept" is still there below.
  EXPECT_TRUE(fs.remove_file(dir.file("to-kept")));
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"kept"});
}

// A path is opened as the system names it, a backslash in it a byte of a name like any other,
// and only when a regular file stands there.
TEST(RealFileSystem, OpenReadAtOpensTheRegularFileAtThePathAsNamed) {
  TempDir dir;
  ::mkdir(dir.file("a").c_str(), 0755);
  write_file(dir.file("a/b"), "folder a");
  write_file(dir.file("a\\b"), "back");
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  FileSystem& fs = real_file_system();
  // Taken as a DOS path this would open a/b, whose first four bytes are "fold". Only the file with
  // the backslash in its name gives "back".
  auto file = fs.open_read_at(dir.file("a\\b"));
  ASSERT_TRUE(file);
  std::string got(4, '\0');
  EXPECT_EQ(read_up_to(*file, got.data(), got.size()), 4u);
  EXPECT_EQ(got, "back");
  EXPECT_FALSE(fs.open_read_at(dir.file("A\\B")));
  // Opened without blocking, a FIFO opens at once even with no writer, and the fstat then refuses
  // it. A folder goes the same way.
  EXPECT_FALSE(fs.open_read_at(dir.file("fifo")));
  EXPECT_FALSE(fs.open_read_at(dir.file("a")));
}

// A new file never takes a name that stands, a link included, and carries the permission bits
// of the file it is to replace, or those of a new file.
TEST(RealFileSystem, ANewFileTakesNoStandingNameAndTheBitsItIsGiven) {
  TempDir dir;
  FileSystem& fs = real_file_system();
  write_file(dir.file("model"), "m");
  ::chmod(dir.file("model").c_str(), 0604);
  write_file(dir.file("taken"), "t");
  ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
  EXPECT_FALSE(fs.create_new_file(dir.file("taken"), ""));
  // O_EXCL refuses a link at the name even though it leads nowhere, so the file it points to is
  // not created either.
  EXPECT_FALSE(fs.create_new_file(dir.file("link"), ""));
  EXPECT_FALSE(testing::file_exists(dir.file("target")));
  EXPECT_EQ(read_file(dir.file("taken")), "t");

  auto file = fs.create_new_file(dir.file("new"), dir.file("model"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write("page", 4));
  ASSERT_TRUE(file->close());
  struct stat st;
  ASSERT_EQ(::stat(dir.file("new").c_str(), &st), 0);
  // 0604 differs from the 0644 a new file gets under the usual mask, so it can only have come from
  // the model. The file is created with 0600 and given these bits by fchmod, past the umask.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(read_file(dir.file("new")), "page");

  const mode_t mask = ::umask(022);
  // The model is missing, so the bits come from the umask in force during this call: 0666 without
  // 022 is 0644. The old mask is restored before the checks, since a failed ASSERT leaves the test
  // at once.
  file = fs.create_new_file(dir.file("plain"), dir.file("no model"));
  ::umask(mask);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->close());
  ASSERT_EQ(::stat(dir.file("plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(RealFileSystem, ACopyIsWholeOrNotThere) {
  TempDir dir;
  FileSystem& fs = real_file_system();
  std::string data;
  for (int i = 0; i < 300000; ++i) data += static_cast<char>(i % 253);
  write_file(dir.file("from"), data);
  ::chmod(dir.file("from").c_str(), 0640);
  write_file(dir.file("taken"), "t");
  ::mkfifo(dir.file("fifo").c_str(), 0600);
  // 300000 bytes take several rounds through the 65536-byte copy buffer: four full ones and one of
  // 37856.
  ASSERT_TRUE(fs.copy_file(dir.file("from"), dir.file("to")));
  EXPECT_EQ(read_file(dir.file("to")), data);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("to").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The target is created with O_EXCL, and the clean-up that deletes a broken copy is reached only
  // after that create succeeded, so a file that already stood there is never deleted.
  EXPECT_FALSE(fs.copy_file(dir.file("from"), dir.file("taken")));
  EXPECT_EQ(read_file(dir.file("taken")), "t");
  // The source is opened and checked before the target is created, so a refused source leaves no
  // empty copy behind.
  EXPECT_FALSE(fs.copy_file(dir.file("fifo"), dir.file("copy")));
  EXPECT_FALSE(fs.copy_file(dir.file("missing"), dir.file("copy")));
  EXPECT_FALSE(testing::file_exists(dir.file("copy")));
}

// The three forms of a move: over what stands, only where nothing stands, and a swap.
TEST(RealFileSystem, MovesInEachForm) {
  TempDir dir;
  FileSystem& fs = real_file_system();
  std::string why;
  write_file(dir.file("a"), "A");
  write_file(dir.file("b"), "B");
  EXPECT_EQ(fs.move(dir.file("a"), dir.file("b"), MoveForm::kNoReplace, why), Moved::kTaken);
  EXPECT_EQ(read_file(dir.file("b")), "B");
  // After the swap a holds "B" and b holds "A". The next two moves carry that "B" from a to c and
  // from c onto b, which is why b ends with "B" as the only name left.
  EXPECT_EQ(fs.move(dir.file("a"), dir.file("b"), MoveForm::kExchange, why), Moved::kMoved);
  EXPECT_EQ(read_file(dir.file("a")), "B");
  EXPECT_EQ(read_file(dir.file("b")), "A");
  EXPECT_EQ(fs.move(dir.file("a"), dir.file("c"), MoveForm::kNoReplace, why), Moved::kMoved);
  EXPECT_EQ(fs.move(dir.file("c"), dir.file("b"), MoveForm::kReplacing, why), Moved::kMoved);
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"b"});
  EXPECT_EQ(read_file(dir.file("b")), "B");
  // A missing source is a plain failure, kept apart from kTaken, which means that the target name
  // was occupied.
  EXPECT_EQ(fs.move(dir.file("gone"), dir.file("b"), MoveForm::kReplacing, why), Moved::kFailed);
  EXPECT_EQ(why, "No such file or directory");
}

// Whatever a call returns, made from nothing.
struct Anything {
  // The conversion lets one `return note(...)` serve methods of different return types: T{} is a
  // null pointer, false or an empty string, as the method requires.
  template <class T>
  operator T() const {
    return T{};
  }
};

// A file system that only notes which of its calls were made.
class Counting : public FileSystem {
 public:
  std::vector<std::string> calls;
  std::unique_ptr<ReadFile> open_read(const std::string&) override { return note("open_read"); }
  std::unique_ptr<ReadFile> open_read_regular(const std::string&) override {
    return note("open_read_regular");
  }
  std::unique_ptr<WriteFile> create(const std::string&) override { return note("create"); }
  std::unique_ptr<WriteFile> append(const std::string&) override { return note("append"); }
  std::unique_ptr<WriteFile> rewrite(const std::string&) override { return note("rewrite"); }
  std::unique_ptr<WriteFile> replace(const std::string&) override { return note("replace"); }
  std::unique_ptr<WriteFile> create_new(const std::string&) override { return note("create_new"); }
  std::string name_beside(const std::string&, std::string_view) override {
    return note("name_beside");
  }
  bool exists(const std::string&) override { return note("exists"); }
  bool remove(const std::string&) override { return note("remove"); }
  WholeRead read_whole(const std::string&, uint64_t, std::string&, std::string&) override {
    note("read_whole");
    return WholeRead::kRead;
  }
  Standing standing(const std::string&, bool) override {
    note("standing");
    return Standing::kFile;
  }
  std::unique_ptr<ReadFile> open_read_at(const std::string&) override {
    return note("open_read_at");
  }
  Standing identify(const std::string&, bool, FileIdentity&, std::string&) override {
    note("identify");
    return Standing::kFile;
  }
  std::string full_path(const std::string&) override { return note("full_path"); }
  std::string resolved_path(const std::string&) override { return note("resolved_path"); }
  bool list_folder(const std::string&, std::vector<std::string>&, std::string&) override {
    return note("list_folder");
  }
  bool make_folder(const std::string&, std::string&) override { return note("make_folder"); }
  std::string make_temporary_folder(const std::string&, const std::string&) override {
    return note("make_temporary_folder");
  }
  bool remove_file(const std::string&) override { return note("remove_file"); }
  bool remove_folder(const std::string&) override { return note("remove_folder"); }
  bool remove_tree(const std::string&) override { return note("remove_tree"); }
  std::unique_ptr<WriteFile> create_new_file(const std::string&, const std::string&) override {
    return note("create_new_file");
  }
  bool copy_file(const std::string&, const std::string&) override { return note("copy_file"); }
  Moved move(const std::string&, const std::string&, MoveForm, std::string&) override {
    note("move");
    return Moved::kMoved;
  }

 private:
  // Names are added in the order of the calls, so the list shows a call that is lost, doubled or
  // passed on as another one.
  Anything note(const char* call) {
    calls.emplace_back(call);
    return {};
  }
};

// A layer over another passes every call on, so that a fake built on it changes only what it
// overrides.
TEST(FileSystemWrapper, PassesEveryCallOn) {
  Counting inner;
  FileSystemWrapper layer(inner);
  // Calls go through the base reference, as real callers make them, so it is the layer's virtual
  // methods that answer.
  FileSystem& fs = layer;
  std::string s;
  std::vector<std::string> names;
  fs.open_read("n");
  fs.open_read_regular("n");
  fs.create("n");
  fs.append("n");
  fs.rewrite("n");
  fs.replace("n");
  fs.create_new("n");
  fs.name_beside("n", "~");
  fs.exists("n");
  fs.remove("n");
  fs.read_whole("n", 1, s, s);
  fs.open_read_at("n");
  fs.standing("n", true);
  FileIdentity id;
  fs.identify("n", true, id, s);
  fs.full_path("n");
  fs.resolved_path("n");
  fs.list_folder("n", names, s);
  fs.make_folder("n", s);
  fs.make_temporary_folder("n", "p");
  fs.remove_file("n");
  fs.remove_folder("n");
  fs.remove_tree("n");
  fs.create_new_file("n", "m");
  fs.copy_file("n", "m");
  fs.move("n", "m", MoveForm::kExchange, s);
  // Order and number both count. A layer that answered standing() by calling identify(), as the
  // real file system does, would put a wrong name in the list.
  EXPECT_EQ(inner.calls, (std::vector<std::string>{"open_read",
                                                   "open_read_regular",
                                                   "create",
                                                   "append",
                                                   "rewrite",
                                                   "replace",
                                                   "create_new",
                                                   "name_beside",
                                                   "exists",
                                                   "remove",
                                                   "read_whole",
                                                   "open_read_at",
                                                   "standing",
                                                   "identify",
                                                   "full_path",
                                                   "resolved_path",
                                                   "list_folder",
                                                   "make_folder",
                                                   "make_temporary_folder",
                                                   "remove_file",
                                                   "remove_folder",
                                                   "remove_tree",
                                                   "create_new_file",
                                                   "copy_file",
                                                   "move"}));
}

// Pieces written at once come after what was written before them and still sat in the buffer,
// and a failed write of pieces is reported as a failed write is.
TEST(RealFileSystem, PiecesFollowTheBytesWrittenBeforeThem) {
  TempDir dir;
  auto w = real_file_system().create_new_file(dir.file("page"), dir.file("none"));
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->write("head,", 5));
  const std::string big(200000, 'p');
  // The empty piece must add nothing and must not end the write, and the large one is longer than
  // the writer's 64 KiB scale of buffering, so it cannot pass by merely being held back.
  const std::string_view pieces[] = {"one,", "", big, ",tail"};
  EXPECT_TRUE(w->write_pieces(pieces, 4));
  // A small write after the pieces goes through the buffer again and has to land behind them, at
  // the end of the file.
  ASSERT_TRUE(w->write(".", 1));
  ASSERT_TRUE(w->close());
  EXPECT_EQ(read_file(dir.file("page")), "head,one," + big + ",tail.");

  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  auto full = real_file_system().create("/dev/full");
  ASSERT_TRUE(full);
  // Pieces go to the system at once and not into the buffer, so the full device is met in this
  // very call. close() must go on reporting the failure.
  bool ok = full->write_pieces(pieces, 4);
  ok = full->close() && ok;
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace qz
