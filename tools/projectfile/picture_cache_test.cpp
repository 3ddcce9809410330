/*
 * Drives the cache through real folders in a TempDir: storing and finding, damage of several
 * kinds, folders that cannot be used, trimming by age, writers running at the same time, and the
 * environment's settings. Entries are changed on disk behind the cache's back, at byte offsets
 * that follow the header layout in store, so a change of that layout has to be made here as well.
 * The exact wording of notes and warnings is compared, which makes it part of what the tests hold
 * fixed.
 */
#include "tools/projectfile/picture_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "common/testing/temp_dir.h"
#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/png_image.h"

namespace qz::projectfile {
namespace {

using qz::testing::read_file;
using qz::testing::TempDir;
using qz::testing::write_file;
namespace stdfs = std::filesystem;

// A real encoded picture of width x height pixels whose colours follow `seed`.
EncodedPicture picture_of(uint32_t width, uint32_t height, uint8_t seed) {
  RgbPicture rgb;
  rgb.width = width;
  rgb.height = height;
  rgb.rgb.resize(size_t{width} * height * 3);
  // Byte i is (i + 1) * seed modulo 256, so seed 3 gives 3, 6, 9 and so on. Different seeds make
  // different pixels, and a mix-up of entries shows in the PNG bytes.
  for (size_t i = 0; i < rgb.rgb.size(); ++i) rgb.rgb[i] = static_cast<uint8_t>(i * seed + seed);
  EncodedPicture p;
  p.width = width;
  p.height = height;
  p.png = encode_png(rgb);
  return p;
}

PictureKey key_of(const std::string& bytes) {
  return picture_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool same(const EncodedPicture& a, const EncodedPicture& b) {
  // The PNG files are compared byte for byte, not just as decoded pixels, because the cache must
  // hand back exactly what it was given.
  return a.width == b.width && a.height == b.height && a.png == b.png;
}

// The names in the folder, sorted ("" for none).
std::vector<std::string> names(const std::string& folder) {
  // A cache makes its folder only on the first store, so a missing folder is a normal state here.
  if (!stdfs::exists(folder)) return {};
  return qz::testing::names_in(folder);
}

// Sets the modification time of the file, `seconds_ago` before now.
void set_used(const std::string& path, int seconds_ago) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  // Index 0 is the access time and index 1 the modification time; the cache goes by the second.
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(PictureCache, TheKeyIsThatOfTheBytes) {
  EXPECT_EQ(key_of("PCX bytes"), key_of("PCX bytes"));
  // One letter in another case is enough to change the key.
  EXPECT_NE(key_of("PCX bytes"), key_of("PCX byteS"));
  EXPECT_NE(key_of(""), key_of(std::string(1, '\0')));
  const std::string name = PictureCache::entry_name(key_of("x"));
  EXPECT_EQ(name.size(), 64u + 4u);
  EXPECT_EQ(name.substr(64), ".qzc");
  // The first character that is not a lower-case hex digit is the dot at 64.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 64u);
}

TEST(PictureCache, AStoredPictureIsFoundAsItWasStored) {
  TempDir dir;
  const std::string folder = dir.file("cache/qz");  // made, with its parent, when needed
  PictureCache cache(folder, kDefaultPictureCacheBytes);
  const PictureKey key = key_of("the file");
  EncodedPicture found;
  std::string note;
  EXPECT_EQ(cache.find(key, found, note), PictureCache::Found::kNo);
  // Only store calls make_folder; find just fails to open the path.
  EXPECT_FALSE(stdfs::exists(folder)) << "looking up makes nothing";

  const EncodedPicture stored = picture_of(7, 5, 3);
  cache.store(key, stored);
  // The list has the entry alone, which also shows that the temporary was moved and not copied.
  EXPECT_EQ(names(folder), std::vector<std::string>{PictureCache::entry_name(key)});
  // Owner only, from the 0700 that make_folders passes to mkdir.
  EXPECT_EQ(stdfs::status(folder).permissions() & stdfs::perms::all, stdfs::perms::owner_all);
  EXPECT_EQ(cache.find(key, found, note), PictureCache::Found::kYes);
  EXPECT_TRUE(same(found, stored));
  EXPECT_EQ(note, "");
  // The folder exists now, so this is the plain miss, without the missing folder of the first
  // lookup.
  EXPECT_EQ(cache.find(key_of("another file"), found, note), PictureCache::Found::kNo);

  // Another cache on the folder (another build) finds it too.
  PictureCache other(folder, kDefaultPictureCacheBytes);
  // The second object shares nothing with the first but the folder, so all it needs must be on
  // disk.
  EncodedPicture again;
  EXPECT_EQ(other.find(key, again, note), PictureCache::Found::kYes);
  EXPECT_TRUE(same(again, stored));
  EXPECT_EQ(cache.take_warnings(), std::vector<std::string>{});

  // No folder, no cache.
  PictureCache none("", kDefaultPictureCacheBytes);
  none.store(key, stored);
  EXPECT_EQ(none.find(key, found, note), PictureCache::Found::kNo);
}

// Each way an entry can be damaged: found as damaged, named, removed, and stored anew after.
TEST(PictureCache, ADamagedEntryIsNamedDroppedAndNeverUsed) {
  const EncodedPicture stored = picture_of(6, 4, 5);
  const PictureKey key = key_of("picture");
  const PictureKey other_key = key_of("other picture");
  // 8 for the mark, 32 for the key, 4 and 4 for the sides, 8 for the PNG size and 32 for its
  // digest.
  const size_t header = 88;
  // Each damage function gets the paths of the entry under test and of a whole one beside it;
  // `why` is the text find puts in brackets in its note.
  const struct {
    const char* name;
    std::function<void(const std::string& entry, const std::string& other)> damage;
    std::string why;
  } cases[] = {
      {"cut short",
       [](const std::string& e, const std::string&) {
         // One byte less is still a believable file size, so the entry is read and then fails on
         // the size in its header, before the checksum is reached.
         stdfs::resize_file(e, stdfs::file_size(e) - 1);
       },
       "it holds " + std::to_string(stored.png.size() - 1) + " bytes of its PNG file, not the " +
           std::to_string(stored.png.size()) + " it says"},
      {"a byte too many",
       [](const std::string& e, const std::string&) {
         std::ofstream(e, std::ios::app | std::ios::binary) << 'x';
       },
       "it holds " + std::to_string(stored.png.size() + 1) + " bytes of its PNG file, not the " +
           std::to_string(stored.png.size()) + " it says"},
      {"empty", [](const std::string& e, const std::string&) { write_file(e, ""); },
       "a file of 0 bytes, not an entry's size"},
      {"a byte of the PNG file changed",
       [](const std::string& e, const std::string&) {
         std::string b = read_file(e);
         // Flips one bit near the end. The length, the signature and the PNG's width and height
         // stay right, so only the checksum can notice.
         b[b.size() - 20] = static_cast<char>(b[b.size() - 20] ^ 1);
         write_file(e, b);
       },
       "its PNG file does not match its checksum"},
      {"another mark",
       [](const std::string& e, const std::string&) {
         std::string b = read_file(e);
         // Byte 7 is the last character of the mark, "QZPICT01".
         b[7] = '2';
         write_file(e, b);
       },
       "not an entry of the picture cache"},
      {"the entry of other bytes under this name",
       [](const std::string& e, const std::string& other) {
         // The copy is whole and agrees with itself; only the key in its header tells that it
         // belongs under another name.
         stdfs::copy_file(other, e, stdfs::copy_options::overwrite_existing);
       },
       "the entry of other bytes"},
      {"a width other than the PNG file's",
       [](const std::string& e, const std::string&) {
         std::string b = read_file(e);
         // Byte 40 is the lowest byte of the width, so the header now says 9 while the PNG file
         // still says 6.
         b[40] = 9;
         write_file(e, b);
       },
       "its PNG file is not one of the size it says"},
      {"a link",
       [](const std::string& e, const std::string& other) {
         stdfs::remove(e);
         // The link leads to a whole entry, yet find must refuse it without following it.
         stdfs::create_symlink(other, e);
       },
       "a link"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    PictureCache cache(dir.path(), kDefaultPictureCacheBytes);
    cache.store(key, stored);
    cache.store(other_key, picture_of(6, 4, 9));
    const std::string entry = dir.file(PictureCache::entry_name(key));
    const std::string other = dir.file(PictureCache::entry_name(other_key));
    // Holds the offsets used above to the real layout before anything is damaged.
    ASSERT_EQ(stdfs::file_size(entry), header + stored.png.size());
    c.damage(entry, other);

    EncodedPicture found;
    std::string note;
    EXPECT_EQ(cache.find(key, found, note), PictureCache::Found::kDamaged) << c.name;
    EXPECT_EQ(note, "picture cache " + dir.path() + ": " + PictureCache::entry_name(key) +
                        " is damaged (" + c.why + "); its picture is encoded anew")
        << c.name;
    // symlink_status looks at the name itself; a plain exists would follow a link and answer for
    // its target.
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(entry))) << c.name << ": removed";
    // For the link this matters most: removing it must not remove the entry it points to.
    EXPECT_TRUE(stdfs::exists(other)) << c.name << ": the other entry stays";
    // The same cache object must take the entry again: a damaged entry does not switch storing off
    // as a write fault does.
    cache.store(key, stored);
    EXPECT_EQ(cache.find(key, found, note), PictureCache::Found::kYes) << c.name;
    EXPECT_TRUE(same(found, stored)) << c.name;
  }
}

TEST(PictureCache, AFolderThatCannotBeMadeCostsOneWarning) {
  TempDir dir;
  write_file(dir.file("file"), "not a folder");
  // The parent is a plain file. make_folders fails to find file/qz, turns to its parent, sees that
  // it is no folder and gives ENOTDIR, hence the "Not a directory" below.
  const std::string folder = dir.file("file/qz");
  PictureCache cache(folder, kDefaultPictureCacheBytes);
  const EncodedPicture p = picture_of(3, 3, 1);
  cache.store(key_of("a"), p);
  // Returns at once, as the first fault has switched storing off; a second attempt could otherwise
  // warn again.
  cache.store(key_of("b"), p);
  EncodedPicture found;
  std::string note;
  // Opening a path that runs through a plain file also gives ENOTDIR, which find takes for a miss
  // and not for damage.
  EXPECT_EQ(cache.find(key_of("a"), found, note), PictureCache::Found::kNo);
  // Nothing was stored, so trim returns before it opens the folder and adds no warning of its own.
  cache.trim();
  EXPECT_EQ(cache.take_warnings(),
            std::vector<std::string>{"picture cache " + folder +
                                     ": can't create it (Not a directory); the pictures are "
                                     "not kept for the next build"});
  // The first call emptied the list, and no new fault has come since.
  EXPECT_EQ(cache.take_warnings(), std::vector<std::string>{});
  EXPECT_EQ(read_file(dir.file("file")), "not a folder");
}

// A folder that cannot be written into, for a user other than root (who writes anyway): the
// same single warning, nothing left in it.
TEST(PictureCache, AFolderThatCannotBeWrittenCostsOneWarning) {
  TempDir dir;
  const std::string folder = dir.file("qz");
  stdfs::create_directory(folder);
  ::chmod(folder.c_str(), 0500);
  // Tries the permission instead of asking for the user's number: if this file can be made, the
  // mode 0500 does not hold this user back.
  std::ofstream probe(folder + "/probe");
  const bool root_writes = probe.good();
  probe.close();
  if (root_writes) {
    // Root writes anyway: the folder is made unusable another way, a file at its name.
    ::chmod(folder.c_str(), 0700);
    stdfs::remove_all(folder);
    write_file(folder, "");
  }
  PictureCache cache(folder, kDefaultPictureCacheBytes);
  cache.store(key_of("a"), picture_of(3, 3, 1));
  cache.store(key_of("b"), picture_of(3, 3, 2));
  const std::vector<std::string> warnings = cache.take_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  // The two ways of spoiling the folder fail at different steps, one at creating a temporary and
  // one at making the folder, so only the words they share are compared.
  EXPECT_EQ(warnings[0].rfind("picture cache " + folder + ": can't ", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find("; the pictures are not kept for the next build"), std::string::npos);
  if (!root_writes) {
    // The probe could not be made either, so the folder must be quite empty.
    EXPECT_EQ(names(folder), std::vector<std::string>{});
    ::chmod(folder.c_str(), 0700);
  }
}

// Past its bound, the least recently used entries go first; an entry found counts as used.
// Temporaries a build left go when they are old; files that are not the cache's stay.
TEST(PictureCache, PastItsBoundTheLeastRecentlyUsedGoFirst) {
  TempDir dir;
  const EncodedPicture p = picture_of(16, 16, 7);
  // The header and the PNG file. All entries here hold the same picture, so they are equally large
  // and the bound can be given in entries.
  const uint64_t entry_size = 88 + p.png.size();
  PictureCache cache(dir.path(), 3 * entry_size);
  const PictureKey a = key_of("a"), b = key_of("b"), c = key_of("c"), d = key_of("d");
  for (const PictureKey& k : {a, b, c}) cache.store(k, p);
  // The ages are set by hand, since three stores in a row could get times too close to tell apart.
  set_used(dir.file(PictureCache::entry_name(a)), 300);
  set_used(dir.file(PictureCache::entry_name(b)), 200);
  set_used(dir.file(PictureCache::entry_name(c)), 100);
  const std::string old_temporary = dir.file(PictureCache::entry_name(d) + "~99-0");
  const std::string new_temporary = dir.file(PictureCache::entry_name(d) + "~98-0");
  write_file(old_temporary, "half");
  write_file(new_temporary, "being written");
  // Two hours, past the one hour after which a temporary counts as left behind; the other one
  // keeps the present time.
  set_used(old_temporary, 7200);
  // Larger than the whole bound by itself: if trim counted files that are not the cache's, it
  // would remove every entry.
  write_file(dir.file("notes.txt"), std::string(4 * entry_size, 'x'));

  // A build that stored nothing leaves the folder as it is.
  PictureCache(dir.path(), 3 * entry_size).trim();
  // Three entries, two temporaries and the notes.
  EXPECT_EQ(names(dir.path()).size(), 6u);

  EncodedPicture found;
  std::string note;
  ASSERT_EQ(cache.find(a, found, note), PictureCache::Found::kYes);  // now the newest
  // Now there are four entries against a bound of three. The lookup has made a the newest of the
  // old ones, so b, at 200 seconds, is the oldest and goes alone; the total then equals the bound,
  // which is enough.
  cache.store(d, p);
  cache.trim();
  std::vector<std::string> expected = {PictureCache::entry_name(a), PictureCache::entry_name(c),
                                       PictureCache::entry_name(d),
                                       PictureCache::entry_name(d) + "~98-0", "notes.txt"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(dir.path()), expected);

  // A picture larger than the bound is never kept.
  PictureCache small(dir.path(), entry_size - 1);
  small.store(key_of("e"), p);
  EXPECT_FALSE(stdfs::exists(dir.file(PictureCache::entry_name(key_of("e")))));
  // Neither trimming nor turning away a picture that is too large is a fault, so neither makes a
  // warning.
  EXPECT_EQ(cache.take_warnings(), std::vector<std::string>{});
}

// Two builds at once, each with several threads, storing the same pictures and others while
// looking them up: every lookup finds nothing or the whole picture, never a damaged entry, and
// no temporary is left.
TEST(PictureCache, TwoWritersAtOnceNeverShowAHalfWrittenEntry) {
  TempDir dir;
  std::vector<EncodedPicture> pictures;
  std::vector<PictureKey> keys;
  for (uint8_t i = 0; i < 6; ++i) {
    // Widths from 40 to 45 and a seed for each, so that a picture returned for the wrong key could
    // not pass as the right one.
    pictures.push_back(picture_of(40 + i, 30, static_cast<uint8_t>(i + 1)));
    keys.push_back(key_of("picture " + std::to_string(i)));
  }
  // Two objects stand for two builds, but they share one process number and both count from 0, so
  // their temporary names collide and the exclusive creation in store has to sort them out.
  PictureCache first(dir.path(), kDefaultPictureCacheBytes);
  PictureCache second(dir.path(), kDefaultPictureCacheBytes);
  // Only counted in the threads and checked after the join.
  std::atomic<int> damaged{0}, wrong{0}, found_whole{0};
  auto writer = [&](PictureCache& cache, size_t start) {
    for (int round = 0; round < 40; ++round) {
      for (size_t j = 0; j < keys.size(); ++j) {
        // Each thread begins at another picture: with start 3 the order is 3, 4, 5, 0, 1, 2.
        const size_t i = (start + j) % keys.size();
        EncodedPicture found;
        std::string note;
        switch (cache.find(keys[i], found, note)) {
          case PictureCache::Found::kYes:
            ++found_whole;
            if (!same(found, pictures[i])) ++wrong;
            break;
          case PictureCache::Found::kDamaged:
            ++damaged;
            break;
          case PictureCache::Found::kNo:
            break;
        }
        // Stored even when it was found, so that entries are replaced all the time while other
        // threads read them.
        cache.store(keys[i], pictures[i]);
      }
    }
  };
  std::vector<std::thread> threads;
  // Threads 1 and 3 use the first cache, 0 and 2 the second, so there is rivalry within one object
  // as well as between the two.
  for (size_t t = 0; t < 4; ++t) threads.emplace_back(writer, std::ref(t % 2 ? first : second), t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(damaged.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  // Without a hit the two checks above would prove nothing. From its second round on, a thread
  // looks up pictures that it has stored itself.
  EXPECT_GT(found_whole.load(), 0);
  EXPECT_EQ(names(dir.path()).size(), keys.size()) << "no temporary is left";
  EXPECT_EQ(first.take_warnings(), std::vector<std::string>{});
  EXPECT_EQ(second.take_warnings(), std::vector<std::string>{});
}

// The environment names the folder and the bound.
TEST(PictureCache, TheFolderAndTheBoundFromTheEnvironment) {
  struct Saved {
    std::string name;
    // No value means that the variable was not set, which is restored by unsetting it and not by
    // an empty text.
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"XDG_CACHE_HOME", "HOME", "QZ_CACHE_MIB"}) {
    const char* v = std::getenv(name);
    // The text is copied, because the pointer from getenv may not outlive the setenv calls below.
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  };
  // A null pointer stands for a variable that is not set. A relative XDG_CACHE_HOME falls back to
  // HOME, "10" gives 10 << 20 = 10485760 bytes, and a value that is not a whole number keeps the
  // default and warns.
  const struct {
    const char *xdg, *home, *mib;
    std::string folder;
    uint64_t limit;
    std::vector<std::string> warnings;
  } cases[] = {
      {"/x/cache", "/home/u", nullptr, "/x/cache/qz", 256ull << 20, {}},
      {nullptr, "/home/u", nullptr, "/home/u/.cache/qz", 256ull << 20, {}},
      {"relative/cache", "/home/u", "10", "/home/u/.cache/qz", 10ull << 20, {}},
      {"", "/home/u", "0", "/home/u/.cache/qz", 0, {}},
      {"/x",
       "/home/u",
       "12M",
       "/x/qz",
       256ull << 20,
       {"picture cache: QZ_CACHE_MIB=12M is not a whole number of MiB; the cache keeps 256 MiB"}},
      {"/x",
       "/home/u",
       "-1",
       "/x/qz",
       256ull << 20,
       {"picture cache: QZ_CACHE_MIB=-1 is not a whole number of MiB; the cache keeps 256 MiB"}},
  };
  for (const auto& c : cases) {
    set("XDG_CACHE_HOME", c.xdg);
    set("HOME", c.home);
    set("QZ_CACHE_MIB", c.mib);
    const std::unique_ptr<PictureCache> cache = PictureCache::from_environment();
    EXPECT_EQ(cache->folder(), c.folder) << c.folder;
    EXPECT_EQ(cache->limit(), c.limit) << c.folder;
    // Compared for every row, so a good setting must also stay silent.
    EXPECT_EQ(cache->take_warnings(), c.warnings) << c.folder;
  }
  // The checks in the loop are EXPECTs, which do not leave the test on a failure, so the
  // environment is put back for the tests that follow.
  for (const Saved& s : saved) set(s.name.c_str(), s.value ? s.value->c_str() : nullptr);
}

}  // namespace
}  // namespace qz::projectfile
