#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/run_files.h"

// The screen side file: the lines that a screen's fragments defer to the screen's end. They
// are written to the side file (project base name + ".qzt") as a text file, and the same bytes
// are kept in memory; the append at the screen's end copies them from there into the main
// output file, read as the side file would be read back. So another program that writes the
// side file meanwhile (a second run on the same project) never mixes its lines into this run's
// application, and the side file still holds, after every ending, what the screen wrote of it.
namespace qz {

// Pieces of the side file as an 80-byte line buffer reads them: 79 characters at most.
inline constexpr size_t kSidePieceMax = 79;

// Opens the side file for a new screen ("w": written over from its start) and empties its
// copy in memory. A side file that cannot be opened ends the run through the fatal pause.
void open_screen_side_file(const RunFiles& files);

// Writes `text` to the open side file as a text file holds it (every '\n' as CR LF), and the
// same bytes to its copy in memory. A failed write ends the run through the fatal pause.
void write_screen_side_file(const RunFiles& files, std::string_view text);
// The same for bytes that are already as the file holds them (line ends CR LF).
void write_screen_side_file_as_held(const RunFiles& files, std::string_view bytes);

// Closes the side file, opens it again for reading and copies the screen's deferred lines to
// the main output file in pieces of at most 79 characters (a line, or the part of a longer
// line that fits), counting every piece as a line. The pieces are read from the copy in
// memory. Each failure ends the run through the fatal pause, with its message.
void append_screen_side_file(const RunFiles& files);

// Side file bytes read as the side file is read back: a CR LF is one line end ('\n'), a
// piece ends after its line end or at 79 characters, whichever comes first; a last line
// without line end is a piece too.
std::vector<std::string> side_file_pieces(std::string_view bytes);

}  // namespace qz
