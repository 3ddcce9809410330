#include "tools/projectfile/project_packer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/signal_cleanup.h"
#include "common/testing/memory_file_system.h"
#include "tools/projectfile/testing/memory_file_replacer.h"

namespace qz::projectfile {
namespace {

using qz::testing::FailingWriteFileSystem;
using qz::testing::MemoryFileSystem;
using testing::MemoryFileReplacer;

// Holds two hierarchy records and one viewable item, so that the two record files differ in record
// count and the second hierarchy record has to land at the right offset.
ProjectDescription small_project() {
  ProjectDescription p;
  p.settings.screen_width_px = 640;
  p.settings.screen_height_px = 480;
  p.settings.colour[2] = 9;
  HierarchyRecord a;
  a.wbs = "1";
  a.item_name = "One";
  a.viewable_number = 1;
  HierarchyRecord b;
  b.wbs = "2";
  b.rect_x1 = 5;
  p.hierarchy = {a, b};
  ViewableRecord v;
  v.item_number = 1;
  v.pathname = "MAP.PCX";
  p.viewable_items = {v};
  return p;
}

// The expected bytes come from the same encoders the packer uses, so these tests check which
// records go where and not the layout of a record. Any extension other than .qzh and .qzv gives
// the settings.
std::string image(const ProjectDescription& p, const std::string& ext) {
  std::string bytes;
  if (ext == ".qzh") {
    for (const auto& r : p.hierarchy) {
      uint8_t raw[hierarchy_layout::kSize];
      encode_hierarchy_record(r, raw);
      bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
    }
  } else if (ext == ".qzv") {
    for (const auto& r : p.viewable_items) {
      uint8_t raw[viewable_layout::kSize];
      encode_viewable_record(r, raw);
      bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
    }
  } else {
    uint8_t raw[settings_layout::kSize];
    encode_settings(p.settings, raw);
    bytes.append(reinterpret_cast<char*>(raw), sizeof raw);
  }
  return bytes;
}

// There is no p.qzg on purpose: a failed pack must also leave no new file behind where none was.
// "other" shows that files outside the project stay untouched.
const std::map<std::string, std::string> kOldFiles = {
    {"p.qzh", "old hierarchy"}, {"p.qzv", "old viewable"}, {"other", "x"}};

TEST(ProjectPacker, WritesTheThreeFilesThroughTemporariesBesideThem) {
  MemoryFileSystem fs;
  MemoryFileReplacer replacer(fs);
  std::string error;
  ASSERT_TRUE(pack_project(small_project(), "dir/p", fs, replacer, error)) << error;
  EXPECT_EQ(fs.files.size(), 3u);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(fs.files["dir/p" + std::string(ext)], image(small_project(), ext)) << ext;
  }
  // The order is fixed: hierarchy, viewable items, settings. The failure tests rely on it to know
  // which name the error carries.
  const std::vector<std::string> created = {
      "create_new dir/p.qzh.part1", "create_new dir/p.qzv.part1", "create_new dir/p.qzg.part1"};
  EXPECT_EQ(fs.calls, created);
  EXPECT_TRUE(replacer.discarded.empty());
}

// No records means a file of no bytes and not a missing file; the settings record is written in
// any case.
TEST(ProjectPacker, AnEmptyProjectHasEmptyRecordFiles) {
  MemoryFileSystem fs;
  MemoryFileReplacer replacer(fs);
  ProjectDescription p;
  p.settings.screen_width_px = p.settings.screen_height_px = 8;
  std::string error;
  ASSERT_TRUE(pack_project(p, "p", fs, replacer, error)) << error;
  EXPECT_EQ(fs.files["p.qzh"], "");
  EXPECT_EQ(fs.files["p.qzv"], "");
  EXPECT_EQ(fs.files["p.qzg"].size(), 18u);
}

TEST(ProjectPacker, ATakenTemporaryNameIsPassedOver) {
  MemoryFileSystem fs;
  // The packer sees that .part1 exists and goes on to .part2 for this file, so the stranger's
  // content must survive both the write and the clean-up.
  fs.files["p.qzv.part1"] = "someone else's";
  MemoryFileReplacer replacer(fs);
  std::string error;
  ASSERT_TRUE(pack_project(small_project(), "p", fs, replacer, error)) << error;
  EXPECT_EQ(fs.files["p.qzv.part1"], "someone else's");
  EXPECT_EQ(fs.files["p.qzv"], image(small_project(), ".qzv"));
}

// A base name whose files fit the folder's limit of a name's length while NAME.part1 would not:
// the temporaries are the names cut to leave room for their suffix, and as the three cut names
// are the same, each takes the next number.
TEST(ProjectPacker, LongNamesTakeShorterTemporariesBesideThem) {
  MemoryFileSystem fs;
  fs.name_max = 255;
  MemoryFileReplacer replacer(fs);
  // 251 characters and a 4-character extension make exactly 255. The suffix ".part1" takes 6,
  // which leaves 249: the cut removes the extension and two letters of the base. The folder part
  // does not count towards the limit.
  const std::string base(251, 'b');
  std::string error;
  ASSERT_TRUE(pack_project(small_project(), "dir\\" + base, fs, replacer, error)) << error;
  const std::string cut = "dir\\" + base.substr(0, 249);
  const std::vector<std::string> created = {"create_new " + cut + ".part1",
                                            "create_new " + cut + ".part2",
                                            "create_new " + cut + ".part3"};
  EXPECT_EQ(fs.calls, created);
  EXPECT_EQ(fs.files.size(), 3u);
  for (const char* ext : {".qzh", ".qzv", ".qzg"}) {
    EXPECT_EQ(fs.files["dir\\" + base + ext], image(small_project(), ext)) << ext;
  }
}

// Only a pack that ends the program makes its last move the moment the program succeeds; the
// staging copy of build is one step of a run that goes on. Asked in a child process, which
// starts without a success.
TEST(ProjectPacker, OnlyAPackThatEndsTheProgramMarksItSucceeded) {
  // The child answers through its exit status alone and leaves by _exit, so it neither returns
  // into the test framework nor flushes output buffers copied from the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    MemoryFileSystem fs;
    MemoryFileReplacer replacer(fs);
    std::string error;
    // The step has to come first: asked after the final pack, run_succeeded could no longer tell
    // which of the two had set the mark.
    const bool step = pack_project(small_project(), "p", fs, replacer, error, PackEnd::kStep);
    const bool after_step = run_succeeded();
    const bool last = pack_project(small_project(), "q", fs, replacer, error, PackEnd::kSuccess);
    ::_exit(step && !after_step && last && run_succeeded() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProjectPacker, AFailedWriteLeavesEveryFileAsItWas) {
  for (size_t fail_at = 1; fail_at <= 3; ++fail_at) {
    MemoryFileSystem memory;
    memory.files = kOldFiles;
    // The wrapper fails the write with the given number and passes the rest on to memory. With
    // fail_at 3, two temporaries are already complete and must be discarded as well.
    FailingWriteFileSystem fs(memory, fail_at);
    MemoryFileReplacer replacer(memory);
    std::string error;
    EXPECT_FALSE(pack_project(small_project(), "p", fs, replacer, error)) << fail_at;
    const char* names[] = {"p.qzh", "p.qzv", "p.qzg"};
    EXPECT_EQ(error, std::string("error writing ") + names[fail_at - 1]) << fail_at;
    // Comparing the whole map also catches a temporary file that was left behind.
    EXPECT_EQ(memory.files, kOldFiles) << "write " << fail_at;
  }
}

TEST(ProjectPacker, AFailedReplacementLeavesEveryFileAsItWas) {
  for (size_t fail_at = 1; fail_at <= 3; ++fail_at) {
    MemoryFileSystem fs;
    fs.files = kOldFiles;
    // Here all three temporaries are written and a move fails. With fail_at 3, the first two
    // targets already hold new content and must get their old content back.
    MemoryFileReplacer replacer(fs, fail_at);
    std::string error;
    EXPECT_FALSE(pack_project(small_project(), "p", fs, replacer, error)) << fail_at;
    const char* names[] = {"p.qzh", "p.qzv", "p.qzg"};
    EXPECT_EQ(error, std::string("can't create ") + names[fail_at - 1]) << fail_at;
    EXPECT_EQ(fs.files, kOldFiles) << "replacement " << fail_at;
  }
}

// A directory that does not exist: no file can be created in it.
class NoNewFiles : public MemoryFileSystem {
 public:
  // Refuses every name but notes the call, so that the test can count the tries.
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    calls.push_back("create_new " + name);
    return nullptr;
  }
};

TEST(ProjectPacker, ATemporaryThatCannotBeCreatedIsReported) {
  NoNewFiles fs;
  MemoryFileReplacer replacer(fs);
  std::string error;
  EXPECT_FALSE(pack_project(small_project(), "nowhere/p", fs, replacer, error));
  EXPECT_EQ(error, "can't create nowhere/p.qzh");
  EXPECT_TRUE(fs.files.empty());
  // A refused creation is not taken for a name in use: create_temporary returns at the first one
  // instead of going through its 1000 numbers.
  EXPECT_EQ(fs.calls.size(), 1u) << "gives up at once, not after trying every name";
}

}  // namespace
}  // namespace qz::projectfile
