#include "generator/screen_side_file.h"

#include <algorithm>
#include <cstring>

#include "common/project_files.h"
#include "common/text_file.h"
#include "generator/endings.h"

namespace qz {
namespace {

// Bytes in memory read as a file, for the text reader that reads the side file's pieces.
class BytesReadFile : public ReadFile {
 public:
  explicit BytesReadFile(std::string_view bytes) : bytes_(bytes) {}
  size_t read(void* buf, size_t n) override {
    const size_t take = std::min(n, bytes_.size() - pos_);
    std::memcpy(buf, bytes_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  bool seek(uint64_t pos) override {
    if (pos > bytes_.size()) return false;
    pos_ = static_cast<size_t>(pos);
    return true;
  }
  uint64_t tell() const override { return pos_; }
  uint64_t size() override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Passes every write on to the side file and keeps the same bytes in memory.
class KeepingWriter : public WriteFile {
 public:
  KeepingWriter(WriteFile& file, std::string& kept) : file_(file), kept_(kept) {}
  bool write(const void* buf, size_t n) override {
    kept_.append(static_cast<const char*>(buf), n);
    return file_.write(buf, n);
  }
  bool close() override { return file_.close(); }
  bool commit() override { return file_.commit(); }

 private:
  WriteFile& file_;
  std::string& kept_;
};

}  // namespace

std::vector<std::string> side_file_pieces(std::string_view bytes) {
  BytesReadFile file(bytes);
  TextReader reader(file);
  std::vector<std::string> pieces;
  std::string piece;
  while (reader.read_piece(piece, kSidePieceMax)) pieces.push_back(piece);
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
  OutputState& output = files.output;
  KeepingWriter keeping(*output.side_file, output.side_file_bytes);
  TextWriter writer(keeping);
  check_written(files.endings, writer.write(text), output.side_file_path);
}

void append_screen_side_file(const RunFiles& files) {
  OutputState& output = files.output;
  const Endings& endings = files.endings;
  // What the screen wrote, as the side file holds it once closed.
  const std::string written = std::move(output.side_file_bytes);
  output.side_file_bytes.clear();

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
  TextWriter writer(*output.main_output);
  for (const std::string& piece : side_file_pieces(written)) {
    check_written(endings, writer.write(piece), output.main_output_name);
    ++output.main_lines_written;
  }
}

}  // namespace qz
