#include "tools/projectfile/page_resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "common/testing/temp_dir.h"
#include "tools/projectfile/document_text.h"
#include "tools/projectfile/picture_encoder.h"

namespace qz::projectfile {
namespace {

// A small 1-bit picture, 2 x 1 pixels, black and white.
std::vector<uint8_t> tiny_pcx() {
  std::vector<uint8_t> b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 1;
  b[8] = 1;  // Xmax 1
  b[65] = 1;
  b[66] = 2;
  b.push_back(0x40);
  b.push_back(0x00);
  return b;
}

// The files of pictures are read on several threads at once.
struct Files {
  std::map<std::string, std::vector<uint8_t>> files;
  std::mutex mutex;
  std::multiset<std::string> asked;
  DataFileReading reader() {
    return [this](const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        asked.insert(name);
      }
      const auto f = files.find(name);
      if (f == files.end()) return DataFileResult::kNotFound;
      if (f->second.size() > limit) return DataFileResult::kTooLarge;
      bytes = f->second;
      return DataFileResult::kRead;
    };
  }
};

HierarchyRecord item(const std::string& wbs, int32_t viewable, const std::string& icon) {
  HierarchyRecord r;
  r.wbs = wbs;
  r.viewable_number = viewable;
  r.icon_file = icon;
  return r;
}

TEST(PageResources, PicturesAndDocumentsBecomeDataLinesOnceEach) {
  ProjectDescription project;
  project.settings.screen_width_px = 320;
  project.settings.screen_height_px = 200;
  project.hierarchy = {item("1", 0, "SHIP"), item("2", -1, "SHIP"), item("3", 1, "IGNORED"),
                       item("4", 2, ""),     item("5", 1, ""),      item("0", 0, "DELETED")};
  ViewableRecord picture;
  picture.pathname = "pics\\MAP.PCX";
  picture.icon_file = "map";
  ViewableRecord document;
  document.pathname = "READ.ME";
  project.viewable_items = {picture, document};
  Files f;
  f.files["dir/SHIP.PCC"] = tiny_pcx();
  f.files["dir/map.pcc"] = tiny_pcx();
  f.files["dir/pics\\MAP.PCX"] = tiny_pcx();
  f.files["dir/READ.ME"] = {'h', 'i', '\t', '!', '\r', '\n'};
  const PageResources r = page_resources(project, "dir", f.reader());
  EXPECT_EQ(r.notes, std::vector<std::string>{});
  EXPECT_EQ(r.pictures, 3u);
  EXPECT_EQ(r.documents, 1u);
  EXPECT_EQ(f.asked, (std::multiset<std::string>{"dir/SHIP.PCC", "dir/map.pcc", "dir/pics\\MAP.PCX",
                                                 "dir/READ.ME"}));
  const std::string png = r.text().substr(r.text().find("png=") + 4, 12);
  EXPECT_EQ(png, "iVBORw0KGgoA");  // the PNG signature, in base64
  EXPECT_EQ(r.text().rfind("screenwidth=320\r\nscreenheight=200\r\npicture=SHIP.PCC\r\n"
                           "picturesize=2x1\r\npng=",
                           0),
            0u);
  EXPECT_NE(r.text().find("\r\npicture=map.pcc\r\n"), std::string::npos);
  EXPECT_NE(r.text().find("\r\npicture=pics\\MAP.PCX\r\n"), std::string::npos);
  EXPECT_NE(r.text().find("\r\ndocument=READ.ME\r\ntext=aGkgICAgICAhCg==\r\n"), std::string::npos);
}

// The page shows its first screen once it has read that screen's pictures: the icons of the
// top-level items come first, the others after them in the order of the hierarchy.
TEST(PageResources, TheStartScreensIconsComeFirst) {
  ProjectDescription project;
  project.hierarchy = {item("1", 0, "A"), item("11", 0, "B"), item("12", 1, ""),
                       item("2", 2, ""),  item("21", 0, "E"), item("0", 0, "DELETED"),
                       item("3", 0, "B")};
  ViewableRecord in_group, top;
  in_group.pathname = "P.PCX";
  in_group.icon_file = "C";
  top.pathname = "Q.PCX";
  top.icon_file = "D";
  project.viewable_items = {in_group, top};
  Files f;
  for (const char* name :
       {"A.PCC", "B.PCC", "C.PCC", "D.PCC", "E.PCC", "DELETED.PCC", "P.PCX", "Q.PCX"}) {
    f.files[name] = tiny_pcx();
  }
  const std::string lines = page_resources(project, "", f.reader()).text();
  std::vector<std::string> order;
  for (size_t at = lines.find("picture="); at != std::string::npos;
       at = lines.find("\r\npicture=", at + 1)) {
    const size_t begin = lines.find('=', at) + 1;
    order.push_back(lines.substr(begin, lines.find('\r', begin) - begin));
  }
  // B is on the start screen too (item 3), so it comes with the first.
  EXPECT_EQ(order, (std::vector<std::string>{"A.PCC", "B.PCC", "D.PCC", "C.PCC", "P.PCX", "Q.PCX",
                                             "E.PCC"}));
}

// A UTF-8 document travels as utf8= (the page shows it as UTF-8), any other as text=.
TEST(PageResources, AUtf8DocumentIsMarkedAsSuch) {
  ProjectDescription project;
  project.hierarchy = {item("1", 1, ""), item("2", 2, "")};
  ViewableRecord utf8, dos;
  utf8.pathname = "CAFE.TXT";
  dos.pathname = "DOS.TXT";
  project.viewable_items = {utf8, dos};
  Files f;
  f.files["CAFE.TXT"] = {'C', 'a', 'f', 0xC3, 0xA9, '\t', '!'};
  f.files["DOS.TXT"] = {'C', 'a', 'f', 0x82};
  const PageResources r = page_resources(project, "", f.reader());
  EXPECT_EQ(r.documents, 2u);
  // "Caf\xC3\xA9" and four blanks: the tab goes to column 8 counting characters, not bytes.
  EXPECT_NE(r.text().find("\r\ndocument=CAFE.TXT\r\nutf8=Q2Fmw6kgICAgIQ==\r\n"), std::string::npos)
      << r.text();
  EXPECT_NE(r.text().find("\r\ndocument=DOS.TXT\r\ntext=Q2Fmgg==\r\n"), std::string::npos)
      << r.text();
}

TEST(PageResources, WhatCannotBeShownIsNotedAndLeftOut) {
  ProjectDescription project;
  project.hierarchy = {item("1", 0, "GONE"), item("2", 0, "BAD.PCC"), item("3", 1, ""),
                       item("4", 2, ""),     item("5", 3, ""),        item("6", 0, "A\rB")};
  ViewableRecord binary, large, missing;
  binary.pathname = "DATA.BIN";
  large.pathname = "BIG.TXT";
  missing.pathname = "NONE.PCX";
  project.viewable_items = {binary, large, missing};
  Files f;
  f.files["BAD.PCC"] = {0x0A, 5, 1, 1};
  f.files["DATA.BIN"] = {'a', 0, 'b'};
  f.files["BIG.TXT"] = std::vector<uint8_t>(kMaxDocumentBytes + 1, 'x');
  const PageResources r = page_resources(project, "", f.reader());
  EXPECT_EQ(r.pictures, 0u);
  EXPECT_EQ(r.documents, 0u);
  EXPECT_EQ(r.text(), "screenwidth=0\r\nscreenheight=0\r\n");
  // Files that are not found (GONE.PCC, NONE.PCX) get no note: the description's checks warn
  // of them, once.
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         R"(picture "BAD.PCC": cannot be decoded: not a PCX file)",
                         R"(document "DATA.BIN": not text (it holds NUL bytes))",
                         R"(document "BIG.TXT": not text (larger than 1 MB))",
                     }));
}

// An 8-bit picture of width x height pixels, not run-length encoded, with the 256-colour
// palette at the end; its pixels and palette follow `seed`.
std::vector<uint8_t> pcx256(uint16_t width, uint16_t height, uint8_t seed) {
  std::vector<uint8_t> b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[3] = 8;
  b[8] = static_cast<uint8_t>(width - 1);
  b[9] = static_cast<uint8_t>((width - 1) >> 8);
  b[10] = static_cast<uint8_t>(height - 1);
  b[11] = static_cast<uint8_t>((height - 1) >> 8);
  b[65] = 1;
  b[66] = static_cast<uint8_t>(width);
  b[67] = static_cast<uint8_t>(width >> 8);
  for (uint32_t i = 0; i < uint32_t{width} * height; ++i) {
    b.push_back(static_cast<uint8_t>((i / 3) * seed + i % (seed + 2)));
  }
  b.push_back(0x0C);
  for (int i = 0; i < 768; ++i) b.push_back(static_cast<uint8_t>(i * 7 + seed));
  return b;
}

// 30 pictures of several sizes (one of them under two names, one that is no picture), a
// document among them and a file that is not there.
struct ManyPictures {
  ProjectDescription project;
  Files files;
  ManyPictures() {
    project.settings.screen_width_px = 640;
    project.settings.screen_height_px = 480;
    for (int i = 0; i < 30; ++i) {
      const std::string name = "P" + std::to_string(i) + "X";
      project.hierarchy.push_back(item(std::to_string(i + 1), 0, name));
      files.files[name + ".PCC"] =
          pcx256(static_cast<uint16_t>(20 + i * 7), static_cast<uint16_t>(10 + i),
                 static_cast<uint8_t>(i + 1));
      if (i == 12) project.hierarchy.push_back(item("D", 1, ""));
    }
    files.files["P7X.PCC"] = {0x0A, 5, 1};             // cannot be decoded
    files.files["TWIN.PCC"] = files.files["P3X.PCC"];  // the same bytes again
    files.files.erase("P20X.PCC");                     // not there
    project.hierarchy.push_back(item("T", 0, "TWIN"));
    ViewableRecord document;
    document.pathname = "NOTES.TXT";
    project.viewable_items = {document};
    files.files["NOTES.TXT"] = {'n', 'o', 't', 'e', 's'};
  }
  PageResources resources(unsigned threads, PictureCache* cache = nullptr) {
    return page_resources(project, "", files.reader(), {cache, threads});
  }
};

void expect_same(const PageResources& a, const PageResources& b, const std::string& what) {
  EXPECT_TRUE(a.text() == b.text()) << what;
  EXPECT_EQ(a.notes, b.notes) << what;
  EXPECT_EQ(a.pictures, b.pictures) << what;
  EXPECT_EQ(a.documents, b.documents) << what;
}

// The lines are those of one thread without a cache, whatever the threads and the cache.
TEST(PageResources, TheSameLinesWhateverTheThreadsAndTheCache) {
  ManyPictures m;
  const PageResources alone = m.resources(1);
  EXPECT_EQ(alone.pictures, 29u);
  EXPECT_EQ(alone.documents, 1u);
  EXPECT_EQ(alone.notes,
            std::vector<std::string>{R"(picture "P7X.PCC": cannot be decoded: not a PCX file)"});
  // In the order of the names: the document comes after the 13th picture.
  EXPECT_LT(alone.text().find("picture=P12X.PCC\r\n"), alone.text().find("document=NOTES.TXT"));
  EXPECT_LT(alone.text().find("document=NOTES.TXT"), alone.text().find("picture=P13X.PCC\r\n"));
  EXPECT_NE(alone.text().find("picture=P29X.PCC\r\npicturesize=223x39\r\npng=iVBORw0KGgo"),
            std::string::npos);

  qz::testing::TempDir dir;
  PictureCache cache(dir.file("qz"), kDefaultPictureCacheBytes);
  expect_same(m.resources(8), alone, "8 threads");
  expect_same(m.resources(3, &cache), alone, "3 threads, the cache empty");
  // One entry for each picture's bytes (the twin shares one).
  EXPECT_EQ(qz::testing::names_in(dir.file("qz")).size(), 28u);
  const PageResources warm = m.resources(8, &cache);
  expect_same(warm, alone, "8 threads, from the cache");
  EXPECT_EQ(warm.cache_notes, std::vector<std::string>{});
  expect_same(m.resources(1, &cache), alone, "1 thread, from the cache");

  // A damaged entry is warned of and encoded anew; the lines stay the same.
  const std::string entry =
      dir.file("qz/" + PictureCache::entry_name(picture_key(m.files.files["P5X.PCC"].data(),
                                                            m.files.files["P5X.PCC"].size())));
  std::filesystem::resize_file(entry, 100);
  const PageResources repaired = m.resources(8, &cache);
  expect_same(repaired, alone, "a damaged entry");
  ASSERT_EQ(repaired.cache_notes.size(), 1u);
  EXPECT_NE(repaired.cache_notes[0].find(" is damaged (a file of 100 bytes, not an entry's size)"),
            std::string::npos)
      << repaired.cache_notes[0];
  EXPECT_GT(std::filesystem::file_size(entry), 100u);

  // A cache that cannot be written: one warning, the same lines.
  qz::testing::write_file(dir.file("file"), "");
  PictureCache unwritable(dir.file("file/qz"), kDefaultPictureCacheBytes);
  const PageResources without = m.resources(8, &unwritable);
  expect_same(without, alone, "a cache that cannot be written");
  EXPECT_EQ(without.cache_notes,
            std::vector<std::string>{"picture cache " + dir.file("file/qz") +
                                     ": can't create it (Not a directory); the pictures are not "
                                     "kept for the next build"});
}

// Files of pictures that cannot be read are read on the threads that encode the pictures; their
// notes come in the order of the names all the same, and a file that is not there gets none.
TEST(PageResources, PicturesThatCannotBeReadAreNotedInTheirPlace) {
  const struct {
    const char* name;
    DataFileResult result;
    const char* note;  // "" for none
  } cases[] = {
      {"DIR", DataFileResult::kNotAFile, R"(picture "DIR.PCC": not a file)"},
      {"HUGE", DataFileResult::kTooLarge, R"(picture "HUGE.PCC": too large)"},
      {"AWAY", DataFileResult::kOutside,
       R"(picture "AWAY.PCC": outside the folder of the project)"},
      {"BAD", DataFileResult::kReadError, R"(picture "BAD.PCC": cannot be read)"},
      {"GONE", DataFileResult::kNotFound, ""},
  };
  ProjectDescription project;
  std::map<std::string, DataFileResult> results;
  std::vector<std::string> notes;
  int n = 0;
  for (const auto& c : cases) {
    // A picture that can be read before each one that cannot.
    const std::string readable = std::to_string(++n);
    project.hierarchy.push_back(item(readable, 0, "OK" + readable));
    project.hierarchy.push_back(item(std::to_string(++n), 0, c.name));
    results[std::string(c.name) + ".PCC"] = c.result;
    if (c.note[0] != '\0') notes.push_back(c.note);
  }
  const DataFileReading reader = [&](const std::string& name, size_t, std::vector<uint8_t>& bytes) {
    const auto r = results.find(name);
    if (r != results.end()) return r->second;
    bytes = tiny_pcx();
    return DataFileResult::kRead;
  };
  for (const unsigned threads : {1u, 8u}) {
    const PageResources r = page_resources(project, "", reader, {nullptr, threads});
    EXPECT_EQ(r.notes, notes) << threads << " threads";
    EXPECT_EQ(r.pictures, 5u) << threads << " threads";
  }
}

// Pictures that take more memory than the bound of the pictures being encoded at once are
// encoded one at a time, among small ones, to the same lines.
TEST(PageResources, PicturesLargerThanTheBoundOfMemoryAreEncodedToo) {
  ProjectDescription project;
  Files f;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "P" + std::to_string(i) + "X";
    project.hierarchy.push_back(item(std::to_string(i + 1), 0, name));
    const bool large = i % 3 == 1;
    f.files[name + ".PCC"] = pcx256(large ? 1600 : 30, large ? 1100 : 20, static_cast<uint8_t>(i));
  }
  ASSERT_GT(1600u * 1100u * 3u, kPictureWorkingBytes / 2);
  const PageResources alone = page_resources(project, "", f.reader(), {nullptr, 1});
  EXPECT_EQ(alone.pictures, 8u);
  const PageResources many = page_resources(project, "", f.reader(), {nullptr, 8});
  EXPECT_TRUE(many.text() == alone.text());
  EXPECT_EQ(many.notes, alone.notes);
}

// A fault while the pictures are read (a signal that ends the build) ends the collecting with
// pictures still being encoded; nothing is left running.
TEST(PageResources, AnEndWhileThePicturesAreEncoded) {
  ManyPictures m;
  std::atomic<size_t> reads{0};
  const DataFileReading reader = [&](const std::string& name, size_t limit,
                                     std::vector<uint8_t>& bytes) {
    if (++reads == 20) throw std::runtime_error("ended");
    return m.files.reader()(name, limit, bytes);
  };
  EXPECT_THROW(page_resources(m.project, "", reader, {nullptr, 4}), std::runtime_error);
}

TEST(PageResources, Base64) {
  const struct {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size()), c.out) << c.in;
  }
  // Every byte value, in both orders.
  std::vector<uint8_t> up(256), down(256);
  for (int i = 0; i < 256; ++i) {
    up[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    down[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  }
  EXPECT_EQ(
      base64(up.data(), up.size()),
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
      "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+"
      "AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
      "wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==");
  EXPECT_EQ(
      base64(down.data(), down.size()),
      "//79/Pv6+fj39vX08/Lx8O/"
      "u7ezr6uno5+bl5OPi4eDf3t3c29rZ2NfW1dTT0tHQz87NzMvKycjHxsXEw8LBwL++"
      "vby7urm4t7a1tLOysbCvrq2sq6qpqKempaSjoqGgn56dnJuamZiXlpWUk5KRkI+OjYyLiomIh4aFhIOCgYB/"
      "fn18e3p5eHd2dXRzcnFwb25tbGtqaWhnZmVkY2JhYF9eXVxbWllYV1ZVVFNSUVBPTk1MS0pJSEdGRURDQkFAPz49PDs6"
      "OTg3NjU0MzIxMC8uLSwrKikoJyYlJCMiISAfHh0cGxoZGBcWFRQTEhEQDw4NDAsKCQgHBgUEAwIBAA==");
}

}  // namespace
}  // namespace qz::projectfile
