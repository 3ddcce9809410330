#include "generator/marker_scan.h"

#include "common/text_file.h"
#include "generator/endings.h"

namespace qz {
namespace {

constexpr std::string_view kMarker = "10         ,x";
constexpr size_t kQuoteSearchStart = 4;  // the fifth character

}  // namespace

bool is_marker_line(std::string_view line) { return line.substr(0, kMarker.size()) == kMarker; }

std::optional<double> marker_number(std::string_view line) {
  if (line.size() <= kQuoteSearchStart) return std::nullopt;
  const size_t open = line.find('"', kQuoteSearchStart);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos || close == open + 1) return std::nullopt;
  double number = 0;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

double scan_marker(const RunFiles& files, const std::string& fragment_name) {
  // The path is the program directory with the name appended; the directory itself is left
  // as it was.
  std::ostream& out = files.endings.out;
  auto file = files.fs.open_read(files.options.program_directory + fragment_name);
  if (!file) {
    out << "Error has occurred trying to open " << fragment_name << "\n\n";
    enter_fatal_pause(files.endings);
  }
  // Whole lines, however long; the lines before the marker line are skipped, those after it
  // are not read.
  TextReader reader(*file);
  std::string line;
  std::optional<double> number;
  bool found = false;
  while (reader.read_line(line)) {
    if (is_marker_line(line)) {
      found = true;
      number = marker_number(line);
      break;
    }
  }
  file.reset();
  if (!found || !number) {
    out << "No marker line found in " << fragment_name << "\n\n";
    enter_fatal_pause(files.endings);
  }
  return *number;
}

}  // namespace qz
