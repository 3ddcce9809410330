/*
 * Writes one fixed-column line per missing picture to the report file. The run's count of missing
 * icons decides between creating the file with its header and appending to it, so the count has to
 * persist from call to call. A failed open throws at once, while write and close results are
 * gathered into one flag that is checked at the end.
 */
#include "generator/missing_icon_report.h"

#include <string_view>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "common/text_file.h"
#include "generator/endings.h"
#include "generator/exit_status.h"

namespace qz {
namespace {

constexpr std::string_view kReportHeader =
    "Regenerate application after ICON BUTTON files have been added\n"
    "\n"
    " MISSING\n"
    "  FROM    ITEM #    NAME                                     PATH/FILENAME\n"
    "\n";

// Text padded with blanks on the right to `width` characters; longer text is kept whole.
std::string left_aligned(const std::string& text, size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string report_line(const HierarchyRecord& h, const std::string& picture_file,
                        const std::string& name) {
  // The hierarchy record's own picture decides the word, even when a viewable number follows:
  // number 12 with such a picture gives "Hierarchy 12".
  std::string line = h.icon_file.empty() ? "Viewable  " : "Hierarchy ";
  if (h.viewable_number > 0) {
    line += left_aligned(std::to_string(h.viewable_number), 9) + " ";
  } else {
    line += std::string(10, ' ');
  }
  line += left_aligned(name, 41);
  line += picture_file;
  line += '\n';
  return line;
}

}  // namespace

void record_missing_icon(const RunFiles& files, const HierarchyRecord& h,
                         const std::string& picture_file, const std::string& name) {
  OutputState& output = files.output;
  std::ostream& out = files.endings.out;
  const std::string report_name = project_file_name(files.options.project_base_name, kReportExt);
  auto file =
      output.missing_icon_count == 0 ? files.fs.create(report_name) : files.fs.append(report_name);
  if (!file) {
    out << "Error opening " << report_name << " to record errors opening Icons!\n";
    out.flush();
    throw ProgramExit{generator_exit::kFileError};
  }

  // Taken before the increment, which itself comes after the open, so a failed open leaves the
  // count unchanged.
  const bool first = output.missing_icon_count == 0;
  ++output.missing_icon_count;
  TextWriter writer(*file);
  bool ok = true;
  if (first) ok = writer.write(kReportHeader);
  // The call stands left of && so that the line is still written after a failed header; close
  // below likewise always runs.
  ok = writer.write(report_line(h, picture_file, name)) && ok;
  ok = file->close() && ok;
  check_written(files.endings, ok, report_name);
}

}  // namespace qz
