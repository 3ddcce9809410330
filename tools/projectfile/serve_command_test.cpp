#include "tools/projectfile/serve_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/testing/memory_file_system.h"

namespace qz::projectfile {
namespace {

// A project in memory under a root no disk holds, so that no name is found outside it.
struct WatchedProject {
  qz::testing::MemoryFileSystem files;
  ServeRequest request;
  WatchedProject() {
    files.folders = {"/qz-memory", "/qz-memory/work", "/qz-memory/work/pictures",
                     "/qz-memory/shared", "/qz-memory/templates"};
    files.current_folder = "/qz-memory/work";
    files.links["/qz-memory/work/common"] = "/qz-memory/shared";
    request.build.source = "/qz-memory/work/cafe.json";
    request.build.templates = "/qz-memory/templates/";
  }
};

// The preview watches the folder of the description, the templates' and the folder of every
// file the description names (through a link, the folder it leads to); a folder that does not
// stand is not watched.
TEST(FoldersToWatch, TheDescriptionsTheTemplatesAndThoseOfEveryNamedFile) {
  WatchedProject p;
  p.files.files["/qz-memory/work/cafe.json"] = R"({"hierarchy": [
    {"wbs": "1", "item_name": "Ship", "icon_file": "common\\SHIP"},
    {"wbs": "2", "item_name": "Log", "viewable_number": 1},
    {"wbs": "3", "item_name": "Gone", "icon_file": "missing/GONE"}],
    "viewable_items": [{"pathname": "pictures/LOG.PCX", "label": "Log"}]})";
  EXPECT_EQ(folders_to_watch(p.request, p.files),
            (std::set<std::string>{"/qz-memory/shared", "/qz-memory/templates", "/qz-memory/work",
                                   "/qz-memory/work/pictures"}));
}

// A description that cannot be read or parsed is still watched, so that the edit that mends it
// starts a rebuild.
TEST(FoldersToWatch, ADescriptionThatCannotBeReadLeavesItsFolderWatched) {
  for (const char* text :
       {static_cast<const char*>(""), "{not json", static_cast<const char*>(nullptr)}) {
    WatchedProject p;
    if (text != nullptr) p.files.files["/qz-memory/work/cafe.json"] = text;
    EXPECT_EQ(folders_to_watch(p.request, p.files),
              (std::set<std::string>{"/qz-memory/templates", "/qz-memory/work"}))
        << (text ? text : "(no description)");
  }
}

}  // namespace
}  // namespace qz::projectfile
