#include "tools/projectfile/page_resources.h"

#include <gtest/gtest.h>

#include <map>

#include "tools/projectfile/document_text.h"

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

struct Files {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> asked;
  DataFileReading reader() {
    return [this](const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
      asked.push_back(name);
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
  EXPECT_EQ(f.asked, (std::vector<std::string>{"dir/SHIP.PCC", "dir/map.pcc", "dir/pics\\MAP.PCX",
                                               "dir/READ.ME"}));
  const std::string png = r.lines.substr(r.lines.find("png=") + 4, 12);
  EXPECT_EQ(png, "iVBORw0KGgoA");  // the PNG signature, in base64
  EXPECT_EQ(r.lines.rfind("screenwidth=320\r\nscreenheight=200\r\npicture=SHIP.PCC\r\n"
                          "picturesize=2x1\r\npng=",
                          0),
            0u);
  EXPECT_NE(r.lines.find("\r\npicture=map.pcc\r\n"), std::string::npos);
  EXPECT_NE(r.lines.find("\r\npicture=pics\\MAP.PCX\r\n"), std::string::npos);
  EXPECT_NE(r.lines.find("\r\ndocument=READ.ME\r\ntext=aGkgICAgICAhCg==\r\n"), std::string::npos);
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
  EXPECT_NE(r.lines.find("\r\ndocument=CAFE.TXT\r\nutf8=Q2Fmw6kgICAgIQ==\r\n"), std::string::npos)
      << r.lines;
  EXPECT_NE(r.lines.find("\r\ndocument=DOS.TXT\r\ntext=Q2Fmgg==\r\n"), std::string::npos)
      << r.lines;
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
  EXPECT_EQ(r.lines, "screenwidth=0\r\nscreenheight=0\r\n");
  EXPECT_EQ(r.notes, (std::vector<std::string>{
                         R"(picture "GONE.PCC": not found)",
                         R"(picture "BAD.PCC": cannot be decoded: not a PCX file)",
                         R"(document "DATA.BIN": not text (it holds NUL bytes))",
                         R"(document "BIG.TXT": not text (larger than 1 MB))",
                         R"(picture "NONE.PCX": not found)",
                     }));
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
}

}  // namespace
}  // namespace qz::projectfile
