#include "generator/screen_side_file.h"

#include "common/project_files.h"
#include "generator/dos_text.h"
#include "generator/endings.h"

namespace qz {
namespace {

// Walks side file bytes as the side file is read back, piece by piece: a CR LF is one line
// end, a piece ends after its line end or at 79 characters (a CR LF counted as one),
// whichever comes first; a last line without line end is a piece too. `take` receives each
// piece as the bytes it spans in the file: a piece read back is those bytes with a CR LF at
// their end read as '\n'.
template <class Take>
void for_each_side_piece(std::string_view bytes, Take take) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const size_t start = i;
    for (size_t count = 0; i < n && count < kSidePieceMax; ++count) {
      const char c = bytes[i++];
      if (c == '\r' && i < n && bytes[i] == '\n') {
        ++i;
        break;
      }
      if (c == '\n') break;
    }
    take(bytes.substr(start, i - start));
  }
}

// Whether the bytes of a piece end in CR LF.
bool ends_in_cr_lf(std::string_view raw) {
  return raw.size() >= 2 && raw[raw.size() - 2] == '\r' && raw.back() == '\n';
}

}  // namespace

std::vector<std::string> side_file_pieces(std::string_view bytes) {
  std::vector<std::string> pieces;
  for_each_side_piece(bytes, [&](std::string_view raw) {
    if (ends_in_cr_lf(raw)) {
      pieces.emplace_back(raw.substr(0, raw.size() - 2)).push_back('\n');
    } else {
      pieces.emplace_back(raw);
    }
  });
  return pieces;
}

void open_screen_side_file(const RunFiles& files) {
  OutputState& output = files.output;
  output.side_file_path = project_file_name(files.options.project_base_name, kSideFileExt);
  output.side_file_bytes.clear();
  output.side_file = files.fs.rewrite(output.side_file_path);
  if (!output.side_file) {
    files.endings.out << "Can't open " << output.side_file_path << "\n\n";
    enter_fatal_pause(files.endings);
  }
}

void write_screen_side_file(const RunFiles& files, std::string_view text) {
  thread_local std::string converted;
  to_dos_text(text, converted);
  write_screen_side_file_as_held(files, converted);
}

void write_screen_side_file_as_held(const RunFiles& files, std::string_view bytes) {
  OutputState& output = files.output;
  output.side_file_bytes.append(bytes);
  check_written(files.endings, output.side_file->write(bytes.data(), bytes.size()),
                output.side_file_path);
}

void append_screen_side_file(const RunFiles& files) {
  OutputState& output = files.output;
  const Endings& endings = files.endings;
  // What the screen wrote, as the side file holds it once closed.
  std::string written;
  written.swap(output.side_file_bytes);

  const bool closed = output.side_file->close();
  output.side_file.reset();
  check_written(endings, closed, output.side_file_path);

  // The side file is opened again for reading, as it always was: one that cannot be opened
  // still ends the run here. Its lines are taken from the bytes written, not from the file,
  // which another program may have written over since.
  auto side = files.fs.open_read(output.side_file_path);
  if (!side) {
    endings.out << "Error has occurred trying to open " << output.side_file_path
                << " for reading\n\n";
    enter_fatal_pause(endings);
  }
  // A piece is written as a text file holds it: a piece that ends in CR LF, or has no line
  // end, is written as the bytes it spans (it holds no other line end); a LF alone, which
  // the side file never holds as this run writes it, still becomes CR LF.
  WriteFile& main_output = *output.main_output;
  for_each_side_piece(written, [&](std::string_view raw) {
    const bool as_held = ends_in_cr_lf(raw) || raw.back() != '\n';
    const bool ok =
        as_held ? main_output.write(raw.data(), raw.size()) : write_dos_text(main_output, raw);
    check_written(endings, ok, output.main_output_name);
    ++output.main_lines_written;
  });
  // The room stays for the next screen's bytes.
  written.clear();
  output.side_file_bytes.swap(written);
}

}  // namespace qz
