/*
 * Checks how name_beside shortens a name to make room for a suffix, and that folder_name_max asks
 * the folder the path lies in. The cutting is tested with plain strings and given limits, so it
 * does not depend on the file system; the folder limit is tested on a real temporary folder.
 */
#include "common/name_beside.h"

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"

namespace qz {
namespace {

// A name of `n` bytes: `stem` repeated as far as it goes, then 'x' up to n.
std::string name_of(size_t n, const std::string& stem = "a") {
  // The stem must not be empty, or the loop would never end.
  std::string name;
  while (name.size() + stem.size() <= n) name += stem;
  return name + std::string(n - name.size(), 'x');
}

TEST(NameBeside, TheNameIsCutOnlyWhenItFitsAndItsSuffixDoesNot) {
  // Seven bytes, so a limit of 255 leaves 248 for the name.
  const std::string suffix = "~123456";
  const std::string e_acute = "\xC3\xA9";  // one character, two bytes
  struct Case {
    const char* name;
    std::string path;
    size_t name_max;
    std::string expected;
  };
  // In the row with the split character, the name is 'a' and 125 two-byte characters. The cut at
  // 248 would fall on a second byte, so it moves back to 247: 'a' and 123 characters. Without the
  // 'a', byte 248 starts a character and the cut stays. In the row of 0x80 bytes the search for a
  // character's start reaches the front of the name, so the plain cut at 248 is kept.
  const Case cases[] = {
      {"a short name", "P.qze", 255, "P.qze~123456"},
      {"no limit", name_of(300), 0, name_of(300) + suffix},
      {"the suffix just fits", name_of(248), 255, name_of(248) + suffix},
      {"one byte over", name_of(249), 255, name_of(248) + suffix},
      {"a name of the limit itself", name_of(255), 255, name_of(248) + suffix},
      {"a name that does not fit alone is left for its creation to fail", name_of(256), 255,
       name_of(256) + suffix},
      {"only the last component counts", "dir/sub/" + name_of(250), 255,
       "dir/sub/" + name_of(248) + suffix},
      {"a backslash separates too", "DIR\\" + name_of(250), 255, "DIR\\" + name_of(248) + suffix},
      {"a UTF-8 character is never split", "a" + name_of(250, e_acute), 255,
       "a" + name_of(246, e_acute) + suffix},
      {"a cut between two characters stays", name_of(250, e_acute), 255,
       name_of(248, e_acute) + suffix},
      {"bytes that are no UTF-8 are cut where the limit falls", std::string(250, '\x80'), 255,
       std::string(248, '\x80') + suffix},
      {"a small folder limit", "P.qze", 10, "P.q" + suffix},
      {"a limit the suffix fills leaves the name whole", "P.qze", 7, "P.qze" + suffix},
  };
  for (const Case& c : cases) {
    const std::string got = name_beside(c.path, suffix, c.name_max);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(NameBeside, TheLimitIsTheFoldersOwn) {
  testing::TempDir dir;
  const size_t limit = folder_name_max(dir.file("P.qze"));
  EXPECT_GE(limit, 14u);  // the least a POSIX folder holds
  // The system cannot be asked about a folder that does not exist, and that is reported as no
  // limit.
  EXPECT_EQ(folder_name_max(dir.file("no such folder/P.qze")), 0u);
  // A path without '/' is looked up as ".", so the temporary folder has to be the current one to
  // give the same limit.
  testing::ScopedChdir cd(dir.path());
  EXPECT_EQ(folder_name_max("P.qze"), limit) << "the current folder";
}

}  // namespace
}  // namespace qz
