/*
 * Runs whole folder imports and checks the exit status, the messages and the files that come out.
 * Tree builds a real folder of pictures and documents, import() runs import_folder on it, and
 * description_at, pcx_size and tree_of read the result back from disk. MemoryTree does the same on
 * a file system in memory, which logs calls, can fail a chosen write and can drop an entry in just
 * before a move. The tests share no files, but a second run inside one test meets the output of
 * the first, so it needs either force or a folder of its own.
 */
#include "tools/projectfile/folder_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "common/little_endian.h"
#include "common/testing/memory_file_system.h"
#include "common/testing/temp_dir.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/document_text.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/import_naming.h"
#include "tools/projectfile/testing/picture_files.h"

namespace qz::projectfile {
namespace {

namespace fs = std::filesystem;
using qz::testing::file_exists;
using qz::testing::names_in;
using qz::testing::read_file;
using qz::testing::TempDir;
using qz::testing::write_file;
using testing::as_string;
using testing::quarters;

// Written as 0xRRGGBB. The colours are pure, so a converter that swaps red and blue cannot pass
// unnoticed.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// What one run gives back: err holds warnings as well as errors, so it can be non-empty although
// status is kDone.
struct ImportRun {
  int status;
  std::string out, err;
};

// Runs import_folder on the real disk with streams of its own, so the text of one run does not mix
// with that of the next. The defaults repeat those of ImportRequest.
ImportRun import(const std::string& folder, const std::string& description, bool force = false,
                 uint32_t icon_width = 128, uint32_t icon_height = 96) {
  ImportRequest request;
  request.folder = folder;
  request.description = description;
  request.force = force;
  request.icon_width = icon_width;
  request.icon_height = icon_height;
  std::ostringstream out, err;
  const int status = import_folder(request, real_file_system(), out, err);
  return {status, out.str(), err.str()};
}

// Reads the description back through the parser, so a test sees what a later build would see and
// does not depend on the layout of the JSON. It uses EXPECT because ASSERT can only stand in a
// function that returns void; a description with errors fails the test but is still returned.
ProjectDescription description_at(const std::string& path) {
  const ParsedDescription parsed = parse_description(read_file(path));
  EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors[0]);
  return parsed.description;
}

// The width and height a PCX file's header gives.
std::pair<uint32_t, uint32_t> pcx_size(const std::string& bytes) {
  // The caller must pass at least 12 bytes, since the last field read takes up bytes 10 and 11.
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  // The header holds the first and last column and row, both inclusive, hence the 1: columns 0 to
  // 299 make a width of 300.
  return {get_u16(b, 8) - get_u16(b, 4) + 1u, get_u16(b, 10) - get_u16(b, 6) + 1u};
}

// Every file below a folder with its bytes, by path from the folder.
std::map<std::string, std::string> tree_of(const std::string& dir) {
  // An ordered map, so two trees compare equal whatever order the directory iterator visits them
  // in.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Folders are passed over, so an empty folder left behind does not show in the result; tests
    // that care about one check names_in as well.
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  }
  return files;
}

// A tree of the three kinds of picture and two documents, in two groups:
//   photos/01 Birds/01 Robin.png        300 x 200
//   photos/01 Birds/02_Sparrow.jpg      1600 x 1200, larger than the screen
//   photos/01 Birds/notes.txt           UTF-8 with LF line ends
//   photos/02 Harbour/Harbour map.pcx   64 x 32, copied as it is
//   photos/README.md
struct Tree {
  // Must stay the first member: members are initialized in the order they are declared, and photos
  // calls dir.file.
  TempDir dir;
  std::string photos = dir.file("photos");
  // Kept in memory so that a test can compare the imported copy with the very bytes that were
  // written.
  std::string pcx = as_string(testing::pcx_file(quarters(64, 32, kRed, kGreen, kBlue, kWhite)));
  Tree() {
    fs::create_directories(photos + "/01 Birds");
    fs::create_directories(photos + "/02 Harbour");
    write_file(photos + "/01 Birds/01 Robin.png",
               as_string(testing::png_file(quarters(300, 200, kRed, kRed, kBlue, kBlue))));
    write_file(photos + "/01 Birds/02_Sparrow.jpg",
               as_string(testing::jpeg_file(quarters(1600, 1200, kGreen, kGreen, kWhite, kWhite))));
    // The two bytes C3 A9 are one character in UTF-8 and become the single byte 82 in code page
    // 437.
    write_file(photos + "/01 Birds/notes.txt", "Caf\xC3\xA9 notes\nline two\n");
    write_file(photos + "/02 Harbour/Harbour map.pcx", pcx);
    // This one has CR LF line ends already, to show that they are not doubled into CR CR LF.
    write_file(photos + "/README.md", "# Read me\r\n");
  }
};

// Follows one import from end to end: first the names beside the description, then the hierarchy,
// then the viewable items it numbers, and last the bytes of the pictures and documents.
TEST(FolderImport, MakesGroupsAndItemsInNameOrderWithTheirFilesBesideTheDescription) {
  Tree t;
  const ImportRun run = import(t.photos, t.dir.file("album.json"));
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  // Nothing in this tree is left out or altered in a way worth a warning, so any text here is a
  // failure.
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("with 2 groups, 3 pictures and 2 documents"), std::string::npos)
      << run.out;
  // The exact list also proves that the staging folder is gone.
  EXPECT_EQ(names_in(t.dir.path()),
            (std::vector<std::string>{"album.json", "documents", "icons", "photos", "pictures"}));

  const ProjectDescription d = description_at(t.dir.file("album.json"));
  EXPECT_EQ(d.settings.screen_width_px, 640);
  // One row of the hierarchy. A viewable of 0 marks a group, which has nothing of its own to show;
  // items count from 1 through the whole tree, not afresh in each group.
  struct Expected {
    const char* wbs;
    const char* name;
    char key;
    int32_t viewable;
    const char* icon;
  };
  // Rows come depth first, each group before its entries. A code is the group's code and one more
  // character: Sparrow is the second entry of group 1, hence 12. README has no leading number and
  // comes after the numbered folders, hence 3.
  const Expected items[] = {
      {"1", "Birds", 'B', 0, "icons/ROBIN.PCC"},  // a group shows its first picture's icon
      {"11", "Robin", 'R', 1, ""},
      {"12", "Sparrow", 'S', 2, ""},
      {"13", "notes", 'n', 3, ""},
      {"2", "Harbour", 'H', 0, "icons/HARBOUR_MAP.PCC"},
      {"21", "Harbour map", 'H', 4, ""},  // another group: H is free again
      {"3", "README", 'R', 5, ""},
  };
  // Stops the test on a wrong count, since the loop below would otherwise index past the end of
  // the hierarchy.
  ASSERT_EQ(d.hierarchy.size(), std::size(items));
  for (size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].wbs);
    EXPECT_EQ(d.hierarchy[i].wbs, items[i].wbs);
    EXPECT_EQ(d.hierarchy[i].item_name, items[i].name);
    EXPECT_EQ(d.hierarchy[i].hot_key, items[i].key);
    EXPECT_EQ(d.hierarchy[i].viewable_number, items[i].viewable);
    EXPECT_EQ(d.hierarchy[i].icon_file, items[i].icon);
  }
  // In the order of the viewable numbers. File names are in capitals with the blank turned into
  // '_', and both .txt and .md end up as .TXT.
  const char* const paths[] = {"pictures/ROBIN.PCX", "pictures/SPARROW.PCX", "documents/NOTES.TXT",
                               "pictures/HARBOUR_MAP.PCX", "documents/README.TXT"};
  ASSERT_EQ(d.viewable_items.size(), std::size(paths));
  for (size_t i = 0; i < std::size(paths); ++i) {
    EXPECT_EQ(d.viewable_items[i].pathname, paths[i]);
    // Steps over the group rows, which have no viewable: viewables 0 to 2 belong to rows 1 to 3
    // behind Birds, and viewables 3 and 4 to rows 5 and 6 behind Harbour.
    EXPECT_EQ(d.viewable_items[i].label, d.hierarchy[i + (i < 3 ? 1 : 2)].item_name);
    EXPECT_TRUE(file_exists(t.dir.file(paths[i]))) << paths[i];
  }
  // A picture's icon is recorded with its viewable item and not in its hierarchy row, where the
  // table above expects an empty name; a document has no icon in either place.
  EXPECT_EQ(d.viewable_items[0].icon_file, "icons/ROBIN.PCC");
  EXPECT_EQ(d.viewable_items[2].icon_file, "");

  // A PCX that fits the screen is copied; others are converted, and scaled down to it.
  EXPECT_EQ(read_file(t.dir.file("pictures/HARBOUR_MAP.PCX")), t.pcx);
  // Converted from PNG but not scaled, as 300 x 200 fits the screen of 640 x 480.
  EXPECT_EQ(pcx_size(read_file(t.dir.file("pictures/ROBIN.PCX"))),
            (std::pair<uint32_t, uint32_t>{300, 200}));
  // Scaled by 0.4, which brings both 1600 to 640 and 1200 to 480.
  EXPECT_EQ(pcx_size(read_file(t.dir.file("pictures/SPARROW.PCX"))),
            (std::pair<uint32_t, uint32_t>{640, 480}));
  // Icons fit within 128 x 96 and are never enlarged.
  EXPECT_EQ(pcx_size(read_file(t.dir.file("icons/ROBIN.PCC"))),
            (std::pair<uint32_t, uint32_t>{128, 85}));
  // Sparrow has the 4:3 shape of the icon box and fills it. Robin above is limited by its width:
  // 200 x 128 / 300 is 85.3, which gives 85 rows.
  EXPECT_EQ(pcx_size(read_file(t.dir.file("icons/SPARROW.PCC"))),
            (std::pair<uint32_t, uint32_t>{128, 96}));
  EXPECT_EQ(pcx_size(read_file(t.dir.file("icons/HARBOUR_MAP.PCC"))),
            (std::pair<uint32_t, uint32_t>{64, 32}));
  RgbPicture robin;
  std::string why;
  const std::string robin_pcx = read_file(t.dir.file("pictures/ROBIN.PCX"));
  // The pixel checks that follow need a decoded picture, so a failure here ends the test and
  // prints the decoder's reason.
  ASSERT_TRUE(
      decode_pcx(reinterpret_cast<const uint8_t*>(robin_pcx.data()), robin_pcx.size(), robin, why))
      << why;
  // One point near the top left and one near the bottom right: a picture written upside down or
  // with its colour planes swapped would have the right size and still fail here.
  EXPECT_TRUE(testing::colour_near(robin, 10, 10, kRed, 0));
  EXPECT_TRUE(testing::colour_near(robin, 290, 190, kBlue, 0));

  // Documents: code page 437, CR LF.
  EXPECT_EQ(read_file(t.dir.file("documents/NOTES.TXT")), "Caf\x82 notes\r\nline two\r\n");
  EXPECT_EQ(read_file(t.dir.file("documents/README.TXT")), "# Read me\r\n");
  // FOLDER is as it was.
  EXPECT_EQ(names_in(t.photos), (std::vector<std::string>{"01 Birds", "02 Harbour", "README.md"}));
}

// Imports one tree into two separate folders and compares every file, the description included.
// The outputs differ in their path, so a description that named its own folder would break the
// equality.
TEST(FolderImport, GivesTheSameBytesForTheSameTree) {
  Tree t;
  fs::create_directory(t.dir.file("a"));
  fs::create_directory(t.dir.file("b"));
  ASSERT_EQ(import(t.photos, t.dir.file("a/album.json")).status, projectfile_exit::kDone);
  ASSERT_EQ(import(t.photos, t.dir.file("b/album.json")).status, projectfile_exit::kDone);
  const auto a = tree_of(t.dir.file("a")), b = tree_of(t.dir.file("b"));
  // Without the count, two imports that both wrote nothing would compare as equal.
  EXPECT_EQ(a.size(), 9u);  // the description, 3 pictures, 3 icons, 2 documents
  EXPECT_TRUE(a == b);
}

// Each odd entry tests one reason for leaving something out. The hidden ones must pass without a
// word, which the exact comparison of the error text proves.
TEST(FolderImport, LeavesOutWhatItCannotImportAndSaysSoForEach) {
  Tree t;
  fs::create_directories(t.photos + "/.git");
  write_file(t.photos + "/.git/HEAD.txt", "hidden");
  write_file(t.photos + "/.hidden.png", "hidden");
  write_file(t.photos + "/Budget.xlsx", "a spreadsheet");
  write_file(t.photos + "/fake.png", "not a picture at all, just text");
  // The length is given because a string built from the literal alone would end at the NUL and
  // hold just "a", which is good text.
  write_file(t.photos + "/binary.txt", std::string("a\0b", 3));
  // Nested on purpose: Deeper is left out first, which leaves Empty with nothing to import, so
  // both are named, the inner one first.
  fs::create_directories(t.photos + "/Empty/Deeper");
  // The target is relative to the folder the link lies in, so ".." leads to photos itself and
  // would make the walk endless if it were followed.
  fs::create_directory_symlink("..", t.photos + "/02 Harbour/back");
  fs::create_symlink("missing.jpg", t.photos + "/dangling.jpg");
  // A second link to the same picture: converted once, named by both items.
  fs::create_symlink("02 Harbour/Harbour map.pcx", t.photos + "/Map again.pcx");
  const ImportRun run = import(t.photos, t.dir.file("album.json"));
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  const std::string p = "projectfile: warning: \"" + t.photos;
  // The order matters too. What the walk through the folders finds comes first, and what shows
  // only when a file's content is read comes after it: binary.txt sorts before dangling.jpg, yet
  // its warning follows.
  const std::string expected =
      p + "/02 Harbour/back\": a link back to \"" + t.photos +
      "\", which it lies in; not followed\n" + p +
      "/Budget.xlsx\": neither a picture (.pcx, .pcc, .png, .jpg, .jpeg) nor a document (.txt, "
      ".md); left out\n" +
      p + "/Empty/Deeper\": holds no pictures or documents; left out\n" + p +
      "/Empty\": holds no pictures or documents; left out\n" + p +
      "/dangling.jpg\": a link that leads nowhere; left out\n" + p +
      "/binary.txt\": not text (it holds NUL bytes); left out\n" + p +
      "/fake.png\": cannot be decoded: no PCX, PNG or JPEG picture; left out\n";
  EXPECT_EQ(run.err, expected);
  const ProjectDescription d = description_at(t.dir.file("album.json"));
  std::vector<std::string> names;
  for (const auto& r : d.hierarchy) names.push_back(r.item_name);
  EXPECT_EQ(names, (std::vector<std::string>{"Birds", "Robin", "Sparrow", "notes", "Harbour",
                                             "Harbour map", "Map again", "README"}));
  // Items 3 and 4 are Harbour map and the link Map again. They share one file, so the list of
  // pictures/ below holds three names and no second copy.
  EXPECT_EQ(d.viewable_items[3].pathname, "pictures/HARBOUR_MAP.PCX");
  EXPECT_EQ(d.viewable_items[4].pathname, "pictures/HARBOUR_MAP.PCX");
  EXPECT_EQ(names_in(t.dir.file("pictures")),
            (std::vector<std::string>{"HARBOUR_MAP.PCX", "ROBIN.PCX", "SPARROW.PCX"}));
}

// Imports three times into the same place: the first run fills it, the second is refused, and the
// third replaces it by force.
TEST(FolderImport, RefusesWhatStandsInTheWayUnlessForced) {
  Tree t;
  ASSERT_EQ(import(t.photos, t.dir.file("album.json")).status, projectfile_exit::kDone);
  // A file import did not make, which must survive the refusal and go with the folder when force
  // replaces it.
  write_file(t.dir.file("pictures/MINE.PCX"), "the author's own");
  const auto before = tree_of(t.dir.path());
  ImportRun run = import(t.photos, t.dir.file("album.json"));
  EXPECT_EQ(run.status, projectfile_exit::kUsage);
  EXPECT_NE(run.err.find("are there already; --force replaces them"), std::string::npos) << run.err;
  EXPECT_TRUE(tree_of(t.dir.path()) == before);
  // tree_of compares files alone, so this looks for a folder the refused run might have left
  // empty.
  EXPECT_EQ(names_in(t.dir.path()),
            (std::vector<std::string>{"album.json", "documents", "icons", "photos", "pictures"}));

  // With README gone from the source, README.TXT must vanish from documents/ as well. Together
  // with MINE.PCX this shows that a forced import replaces the folders whole and does not merge
  // into them.
  fs::remove(t.photos + "/README.md");
  run = import(t.photos, t.dir.file("album.json"), true);
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  EXPECT_EQ(names_in(t.dir.file("pictures")),
            (std::vector<std::string>{"HARBOUR_MAP.PCX", "ROBIN.PCX", "SPARROW.PCX"}));
  EXPECT_EQ(names_in(t.dir.file("documents")), (std::vector<std::string>{"NOTES.TXT"}));
  // No staging folder is left.
  EXPECT_EQ(names_in(t.dir.path()),
            (std::vector<std::string>{"album.json", "documents", "icons", "photos", "pictures"}));
}

// Each case must be refused for its own reason, and the photos must hold the same bytes after it.
TEST(FolderImport, NeverWritesFolder) {
  Tree t;
  // The what text is the label printed when a case fails; message is a part of the expected error.
  struct Case {
    const char* what;
    std::string folder, description;
    int status;
    const char* message;
  };
  fs::create_directory(t.dir.file("out"));
  // A FOLDER that is a file counts as a wrong command line, while one that is missing, like a
  // missing folder for the description, counts as bad data.
  const Case cases[] = {
      {"a description inside FOLDER", t.photos, t.photos + "/album.json", projectfile_exit::kUsage,
       "which import never writes"},
      {"a description in a folder of FOLDER", t.photos, t.photos + "/01 Birds/album.json",
       projectfile_exit::kUsage, "which import never writes"},
      {"FOLDER is one of the folders import writes", t.dir.file("out/pictures"),
       t.dir.file("out/album.json"), projectfile_exit::kUsage, "which import would replace"},
      {"a description that is no .json", t.photos, t.dir.file("album.txt"),
       projectfile_exit::kUsage, "does not end in .json"},
      {"FOLDER is a file", t.photos + "/README.md", t.dir.file("album.json"),
       projectfile_exit::kUsage, "is not a folder"},
      {"FOLDER is missing", t.dir.file("nowhere"), t.dir.file("album.json"),
       projectfile_exit::kBadData, "can't open"},
      {"the description's folder is missing", t.photos, t.dir.file("nowhere/album.json"),
       projectfile_exit::kBadData, "is not there"},
  };
  // The case with FOLDER at out/pictures needs a real tree there; without one it would fail as a
  // missing folder and not reach the check it is meant for.
  fs::create_directories(t.dir.file("out/pictures"));
  fs::copy(t.photos, t.dir.file("out/pictures"), fs::copy_options::recursive);
  const auto photos = tree_of(t.photos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs with force, so that a refusal cannot come from files standing in the way and even force
    // does not lift these rules.
    const ImportRun run = import(c.folder, c.description, true);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(tree_of(t.photos) == photos);
    EXPECT_FALSE(file_exists(t.dir.file("album.json")));
  }
  // Neither a description nor icons/ or documents/ has appeared beside the pictures folder that
  // was refused.
  EXPECT_EQ(names_in(t.dir.file("out")), (std::vector<std::string>{"pictures"}));
}

// Tests both sides of the limit: a group of max_group_items() entries is imported, and one entry
// more is refused with the folder's name and no output.
TEST(FolderImport, TakesGroupsAsLargeAsTheCodesCarryAndNamesTheFolderBeyond) {
  TempDir dir;
  const std::string many = dir.file("many");
  fs::create_directories(many + "/Full");
  for (size_t i = 0; i < max_group_items(); ++i) {
    // After the leading number is dropped every item is called x, so only their order tells them
    // apart in the codes.
    write_file(many + "/Full/" + std::to_string(i + 1) + " x.txt", "text");
  }
  ImportRun run = import(many, dir.file("full.json"));
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  const ProjectDescription d = description_at(dir.file("full.json"));
  // The entries and one row for the group Full itself, which is row 0; entry n is therefore at
  // index n.
  ASSERT_EQ(d.hierarchy.size(), max_group_items() + 1);
  EXPECT_EQ(d.hierarchy[1].wbs, "11");
  // More than 61 items: signs stand between the digits and the capitals.
  EXPECT_EQ(d.hierarchy[10].wbs, "1:");
  // The last of the 204 entries. The code is one byte after the group's 1, so it may lie beyond
  // ASCII.
  EXPECT_EQ(d.hierarchy.back().wbs, "1\xFE");
  // Progress for a large tree: every 100 files and the last.
  EXPECT_NE(run.out.find("  100 of 204 files\n  200 of 204 files\n  204 of 204 files\n"),
            std::string::npos)
      << run.out;

  write_file(many + "/Full/205 x.txt", "one more");
  // The first run left documents/ beside full.json, and without force that alone would be refused
  // with another status. An empty folder also makes anything left behind easy to see.
  fs::create_directory(dir.file("over"));
  run = import(many, dir.file("over/over.json"));
  EXPECT_EQ(run.status, projectfile_exit::kBadData);
  EXPECT_EQ(run.err, "projectfile: import: \"" + many +
                         "/Full\": 205 entries to import, and a group holds at most 204, one for "
                         "each character a WBS code can end in; split it into folders\n");
  EXPECT_TRUE(names_in(dir.file("over")).empty());
}

// Tests both sides of the depth limit, which comes from the length of a code: one character for
// each level.
TEST(FolderImport, TakesTreesAsDeepAsTheCodesCarryAndNamesTheFolderBeyond) {
  TempDir dir;
  std::string deepest = dir.file("deep");
  // Starts at 1 because the leaf takes up a level itself: 98 nested folders put leaf.txt at level
  // 99.
  for (size_t level = 1; level < kMaxImportDepth; ++level) deepest += "/d";
  fs::create_directories(deepest);
  write_file(deepest + "/leaf.txt", "at level 99");
  ImportRun run = import(dir.file("deep"), dir.file("deep.json"));
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  const ProjectDescription d = description_at(dir.file("deep.json"));
  // One row for each level, 98 groups and the document. Each is the first entry of its group, so
  // the deepest code is 99 times the digit 1.
  ASSERT_EQ(d.hierarchy.size(), kMaxImportDepth);
  EXPECT_EQ(d.hierarchy.back().wbs, std::string(kMaxImportDepth, '1'));

  // This folder lies at level 99, which a code can still carry; it is the file in it, at level
  // 100, that cannot be numbered. The error names the folder and not the file.
  fs::create_directory(deepest + "/d");
  write_file(deepest + "/d/leaf.txt", "at level 100");
  fs::create_directory(dir.file("deeper"));
  run = import(dir.file("deep"), dir.file("deeper/deeper.json"));
  EXPECT_EQ(run.status, projectfile_exit::kBadData);
  EXPECT_EQ(run.err, "projectfile: import: \"" + deepest +
                         "/d\": its entries would lie deeper than the 99 levels a WBS code can "
                         "carry\n");
}

// Three documents: UTF-8 with a byte order mark and mixed line ends, bytes that are not UTF-8, and
// one that is too large.
TEST(FolderImport, ConvertsDocumentsToCodePage437) {
  TempDir dir;
  const std::string texts = dir.file("texts");
  fs::create_directory(texts);
  // The literal is split before the e because e is a hex digit and would be read as part of the
  // escape \x9F. The text ends without a line end to show that none is added.
  write_file(texts + "/a utf8.txt",
             "\xEF\xBB\xBF"
             "Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x82\xAC\r\nold mac\rend");
  // A byte of 94 cannot start a character in UTF-8, so the file is taken as code page 437 and
  // keeps its bytes.
  write_file(texts + "/b dos.txt", "M\x94we\r\n");
  // The line end makes the file one byte larger than the limit.
  write_file(texts + "/c huge.md", std::string(kMaxDocumentBytes, 'x') + "\n");
  const ImportRun run = import(texts, dir.file("texts.json"));
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  // The byte order mark is gone, the euro sign has become "?", and the lone CR after "old mac" has
  // become CR LF.
  EXPECT_EQ(read_file(dir.file("documents/A_UTF8.TXT")),
            "Gr\x81\xE1"
            "e ?\r\nold mac\r\nend");
  EXPECT_EQ(read_file(dir.file("documents/B_DOS.TXT")), "M\x94we\r\n");
  EXPECT_FALSE(file_exists(dir.file("documents/C_HUGE.TXT")));
  const std::string p = "projectfile: warning: \"" + texts;
  EXPECT_EQ(run.err,
            p +
                "/a utf8.txt\": 1 character is not in code page 437 (or would break a line) and "
                "shown as \"?\"\n" +
                p +
                "/b dos.txt\": not UTF-8 text: its bytes are taken as code page 437 as they "
                "are\n" +
                p +
                "/c huge.md\": larger than 1 MB, more than a document screen shows; left "
                "out\n");
}

// A square box shows that the shape of a picture is kept: 1600 x 1200 becomes 48 x 36 and 64 x 32
// becomes 48 x 24, neither stretched to 48 x 48.
TEST(FolderImport, MakesIconsOfTheSizeAsked) {
  Tree t;
  const ImportRun run = import(t.photos, t.dir.file("album.json"), false, 48, 48);
  ASSERT_EQ(run.status, projectfile_exit::kDone) << run.err;
  EXPECT_EQ(pcx_size(read_file(t.dir.file("icons/SPARROW.PCC"))),
            (std::pair<uint32_t, uint32_t>{48, 36}));
  EXPECT_EQ(pcx_size(read_file(t.dir.file("icons/HARBOUR_MAP.PCC"))),
            (std::pair<uint32_t, uint32_t>{48, 24}));
}

// A hidden folder and a file of another kind both count as nothing, so the run fails and does not
// write an empty description.
TEST(FolderImport, RefusesATreeWithNothingToImport) {
  TempDir dir;
  fs::create_directories(dir.file("empty/.hidden"));
  write_file(dir.file("empty/notes.docx"), "x");
  const ImportRun run = import(dir.file("empty"), dir.file("e.json"));
  EXPECT_EQ(run.status, projectfile_exit::kBadData);
  EXPECT_NE(run.err.find("holds no pictures or documents to import"), std::string::npos) << run.err;
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"empty"}));
}

// Tests the limits from both sides: 8 and 640 x 480 are taken, while 7, 641 and 481 are not. The
// capital X is accepted too.
TEST(ParseIconSize, TakesSidesFrom8ToTheScreen) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"128x96", true, 128, 96}, {"8X8", true, 8, 8},     {"640x480", true, 640, 480},
      {"7x8", false, 0, 0},      {"641x10", false, 0, 0}, {"10x481", false, 0, 0},
      {"x96", false, 0, 0},      {"128x", false, 0, 0},   {"12a8x96", false, 0, 0},
      {"128*96", false, 0, 0},   {"-8x8", false, 0, 0},   {"99999x8", false, 0, 0}};
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    EXPECT_EQ(parse_icon_size(c.text, w, h), c.ok) << c.text;
    // The sides are compared only for accepted text; what a refusal leaves in w and h is not laid
    // down here.
    if (c.ok) {
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, c.height) << c.text;
    }
  }
}

// A tree in memory: /album with a group of two pictures, a document, a link to the document
// (the same file reached twice) and a link back to /album (a loop), and /work for the
// description.
struct MemoryTree {
  // Public, so a test can change the tree, set a hook or read the call log before and after a run.
  qz::testing::MemoryFileSystem files;
  MemoryTree() {
    files.folders = {"/album", "/album/01 Birds", "/work"};
    files.files["/album/01 Birds/robin.png"] =
        as_string(testing::png_file(quarters(40, 30, kRed, kRed, kBlue, kBlue)));
    files.files["/album/01 Birds/gull.pcx"] =
        as_string(testing::pcx_file(quarters(16, 8, kRed, kGreen, kBlue, kWhite)));
    files.files["/album/notes.txt"] = "Quay notes\n";
    files.links["/album/again.txt"] = "/album/notes.txt";
    // Leads from inside the group back up to FOLDER, so every run on this tree meets the loop and
    // must still finish.
    files.links["/album/01 Birds/up"] = "/album";
  }

  // Takes the file system as a parameter so that a test can pass files itself or a wrapper that
  // fails writes on it. The name fs means that parameter here and not the std::filesystem alias.
  ImportRun run(FileSystem& fs, bool force = false) {
    ImportRequest request;
    request.folder = "/album";
    request.description = "/work/album.json";
    request.force = force;
    std::ostringstream out, err;
    const int status = import_folder(request, fs, out, err);
    return {status, out.str(), err.str()};
  }

  // Unlike tree_of, it also lists folders, with a fixed text in place of bytes, so a folder that
  // was left behind or removed makes two results differ.
  std::map<std::string, std::string> files_under(const std::string& folder) const {
    std::map<std::string, std::string> under;
    for (const std::string& p : files.paths_under(folder)) {
      const auto f = files.files.find(p);
      under[p] = f == files.files.end() ? "(not a file)" : f->second;
    }
    return under;
  }
};

// Everything import makes lies beside the description; no call that writes, moves or removes
// names anything in FOLDER, which keeps every byte.
TEST(FolderImportInMemory, WritesOnlyBesideTheDescriptionNeverInFolder) {
  MemoryTree t;
  const auto album = t.files_under("/album");
  const ImportRun r = t.run(t.files);
  ASSERT_EQ(r.status, projectfile_exit::kDone) << r.err;
  EXPECT_EQ(t.files_under("/album"), album);
  for (const std::string& call : t.files.calls) {
    // Reading from FOLDER is what import is for, so calls that start with open_read are passed
    // over.
    if (call.rfind("open_read ", 0) == 0) continue;
    // The blank before /album matters: it matches a path that begins there, whereas
    // /work/album.json contains the same letters and is allowed.
    EXPECT_EQ(call.find(" /album"), std::string::npos) << call;
  }
  EXPECT_NE(r.err.find("\"/album/01 Birds/up\": a link back to \"/album\", which it lies in; "
                       "not followed"),
            std::string::npos)
      << r.err;
  std::vector<std::string> made;
  for (const auto& [path, bytes] : t.files_under("/work")) made.push_back(path);
  EXPECT_EQ(made, (std::vector<std::string>{
                      "/work/album.json", "/work/documents", "/work/documents/AGAIN.TXT",
                      "/work/icons", "/work/icons/GULL.PCC", "/work/icons/ROBIN.PCC",
                      "/work/pictures", "/work/pictures/GULL.PCX", "/work/pictures/ROBIN.PCX"}));
  EXPECT_EQ(t.files.files["/work/pictures/GULL.PCX"], t.files.files["/album/01 Birds/gull.pcx"]);
  // The document reached twice (first through the link, in name order) is converted once, and
  // both items show it.
  const ParsedDescription parsed = parse_description(t.files.files["/work/album.json"]);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0];
  // again.txt comes before notes.txt, so the shared file is named after the link, and both items
  // must point to it.
  size_t notes = 0;
  for (const ViewableRecord& v : parsed.description.viewable_items) {
    notes += v.pathname == "documents/AGAIN.TXT";
  }
  EXPECT_EQ(notes, 2u);
}

// A write that fails, whichever it is, leaves the folder of the description as it was: no
// description, no half-written picture, no staging folder; with --force, what was there stays.
TEST(FolderImportInMemory, AFailedWriteLeavesNothingHalfWritten) {
  // Goes through every write twice, once into an empty folder and once over an earlier import.
  for (const bool force : {false, true}) {
    size_t writes = 0;
    {
      MemoryTree t;
      // Writes are numbered from 1, so 0 lets all of them succeed; this run only counts them.
      qz::testing::FailingWriteFileSystem counting(t.files, 0);
      ASSERT_EQ(t.run(counting, force).status, projectfile_exit::kDone);
      writes = counting.writes_seen();
    }
    // With a count of 0 the loop below would not run at all and the test would pass without
    // testing anything.
    ASSERT_GT(writes, 0u);
    for (size_t fail_at = 1; fail_at <= writes; ++fail_at) {
      MemoryTree t;
      // An earlier import to be replaced. It is set up only with force, since without it the run
      // would be refused before its first write.
      if (force) {
        t.files.folders.insert("/work/pictures");
        t.files.files["/work/pictures/OLD.PCX"] = "an earlier picture";
        t.files.files["/work/album.json"] = "{}";
      }
      const auto before = t.files_under("/work");
      qz::testing::FailingWriteFileSystem failing(t.files, fail_at);
      const ImportRun r = t.run(failing, force);
      EXPECT_EQ(r.status, projectfile_exit::kBadData) << "write " << fail_at;
      // Whichever write fails, the path is in the staging folder, which is why what stood in /work
      // before can stay untouched.
      EXPECT_NE(r.err.find("error writing /work/.qz-staging~"), std::string::npos)
          << "write " << fail_at << "\n"
          << r.err;
      EXPECT_EQ(t.files_under("/work"), before) << "write " << fail_at;
    }
  }
}

// An entry that comes at its name while the others are moved into place ends the import: the
// entries moved before it go back, and what came stays as it came.
TEST(FolderImportInMemory, AMoveThatFindsItsNameTakenPutsTheEarlierOnesBack) {
  MemoryTree t;
  // The entry is put there only when the move to that name is about to start, so the earlier check
  // for files in the way has passed and the move itself has to notice it.
  t.files.before_move = [&t](const std::string&, const std::string& to) {
    if (to == "/work/documents") t.files.files["/work/documents"] = "came meanwhile";
  };
  const ImportRun r = t.run(t.files);
  EXPECT_EQ(r.status, projectfile_exit::kBadData);
  EXPECT_NE(r.err.find("can't put /work/documents in place: File exists"), std::string::npos)
      << r.err;
  // The whole of /work is compared, so neither an entry already moved nor the staging folder may
  // remain, and the newcomer keeps its text.
  EXPECT_EQ(t.files_under("/work"),
            (std::map<std::string, std::string>{{"/work/documents", "came meanwhile"}}));
}

}  // namespace
}  // namespace qz::projectfile
