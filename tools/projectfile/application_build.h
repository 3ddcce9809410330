#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "common/file_system.h"
#include "tools/projectfile/file_replacer.h"
#include "tools/projectfile/page_options.h"
#include "tools/projectfile/program_runner.h"

// projectfile build: from a description (or an existing project) to a generated HTML
// application in one command.
//   1. pack the description (or copy the project's three files) into a staging folder;
//   2. index it there with the indexer that lies beside projectfile;
//   3. generate it with the generator that lies beside projectfile, run in the folder of the
//      description (or of the project) so that icon, picture and document names are found as
//      the author wrote them, with argv[0] set to TEMPLATES/generator, which makes the template
//      folder the generator's program folder;
//   4. add the pictures and document texts to the page, finish it with the page options (the
//      description's "page" object, or those of --page for a project) and write
//      OUTDIR/index.html.
// The new OUTDIR is made beside OUTDIR and put in its place only when it is complete; when a
// step fails, OUTDIR stays as it was.
namespace qz::projectfile {

struct BuildRequest {
  std::string source;  // DESCRIPTION.json, or a project base name
  std::string outdir;
  std::string templates;       // empty: the HTML set beside the programs
  std::string program_folder;  // the folder of projectfile, where indexer and generator lie
  std::optional<PageOptions> page = std::nullopt;  // for a project base name: those of --page
};

// Returns the exit status: 0 built, 1 a command line that cannot be used, 2 a step failed.
int build_application(const BuildRequest& request, FileSystem& fs, FileReplacer& replacer,
                      ProgramRunner& runner, std::ostream& out, std::ostream& err);

// The template folder used when none is given: qz/templates/html in the data folder beside
// the program folder (../share/qz/templates/html from it unless the build was configured with
// other install folders), as both the build tree and an installation lay it out.
std::string default_template_folder(const std::string& program_folder);

// The file: URL of an absolute path, with the bytes a URL path cannot carry as they are
// percent-encoded.
std::string file_url(const std::string& path);

}  // namespace qz::projectfile
