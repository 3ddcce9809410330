#include "tools/projectfile/page_resources.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

#include "common/icon_file_name.h"
#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/cp437.h"
#include "tools/projectfile/document_text.h"
#include "tools/projectfile/picture_encoder.h"

namespace qz::projectfile {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string quoted(const std::string& bytes) { return nlohmann::json(cp437_to_utf8(bytes)).dump(); }

// What the pictures took and freed is kept by the allocator, in the heaps of the threads that
// encoded them, for allocations that do not come: it goes back to the system (from every
// heap) before the page is put together. The threads keep heaps of their own while they
// work, as one heap for all of them makes them wait for each other at every allocation.
void give_back_freed_memory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

std::string unread_reason(DataFileResult result) {
  switch (result) {
    case DataFileResult::kNotFound:
      return "not found";
    case DataFileResult::kNotAFile:
      return "not a file";
    case DataFileResult::kTooLarge:
      return "too large";
    case DataFileResult::kOutside:
      return "outside the folder of the project";
    case DataFileResult::kReadError:
    case DataFileResult::kRead:
      break;
  }
  return "cannot be read";
}

// The lines come in the order of the names; a picture's are added once it is done, and so
// is whatever comes after it.
class Collector {
 public:
  Collector(const std::string& folder, const DataFileReading& read, const PictureEncoding& encoding,
            unsigned threads)
      : folder_(folder),
        read_(read),
        cache_(encoding.cache),
        encoder_(
            encoding.cache, threads,
            [&read](const std::string& path, std::vector<uint8_t>& bytes) {
              return read(path, kMaxPictureFileBytes, bytes);
            },
            picture_lines) {}

  // The picture's file is read where it is encoded.
  void picture(const std::string& name) {
    if (!usable(name) || !pictures_.insert(name).second) return;
    Waiting& w = waiting_.emplace_back();
    w.picture = true;
    w.job.name = name;
    w.job.path = name_from_folder(folder_, name);
    encoder_.add(&w.job);
    add_done();
  }

  void document(const std::string& name) {
    if (!usable(name) || !documents_.insert(name).second) return;
    std::vector<uint8_t> bytes;
    const DataFileResult result = read_(name_from_folder(folder_, name), kMaxDocumentBytes, bytes);
    if (result == DataFileResult::kNotFound) return;
    if (result != DataFileResult::kRead) {
      const bool large = result == DataFileResult::kTooLarge;
      ready("", "document " + quoted(name) + ": " +
                    (large ? "not text (larger than 1 MB)" : unread_reason(result)));
      return;
    }
    std::string text;
    if (!document_text(bytes.data(), bytes.size(), text)) {
      ready("", "document " + quoted(name) + ": not text (it holds NUL bytes)");
      return;
    }
    // A UTF-8 document travels as UTF-8 ("utf8="), any other as code page 437 ("text=").
    std::string lines = "document=" + name + kLineEnd +
                        (utf8_document(bytes.data(), bytes.size()) ? "utf8=" : "text=");
    append_base64(lines, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    lines += kLineEnd;
    ready(std::move(lines), "");
    ++out_.documents;
  }

  PageResources take() {
    while (!waiting_.empty()) {
      encoder_.wait(&waiting_.front().job);
      add_done();
    }
    if (cache_ != nullptr) {
      cache_->trim();
      for (auto& w : cache_->take_warnings()) out_.cache_notes.push_back(std::move(w));
    }
    return std::move(out_);
  }
  // Lines that come before every picture and document.
  void first_lines(const std::string& lines) { add_lines(lines); }

 private:
  // What comes in its place among the lines: a picture being encoded, or lines and a note
  // that wait for the pictures before them.
  struct Waiting {
    bool picture = false;
    PictureJob job;
    std::string lines, note;
  };

  // A name that a data line can carry whole: a line end inside would cut it.
  static bool usable(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
  }

  // Lines or a note that are ready now, added once the pictures before them are.
  void ready(std::string lines, std::string note) {
    Waiting& w = waiting_.emplace_back();
    w.lines = std::move(lines);
    w.note = std::move(note);
    add_done();
  }

  // Adds what is done from the first place on, up to the first picture still being encoded.
  void add_done() {
    while (!waiting_.empty() &&
           (!waiting_.front().picture || encoder_.is_done(&waiting_.front().job))) {
      add(waiting_.front());
      waiting_.pop_front();
    }
  }

  void add(Waiting& w) {
    if (!w.picture) {
      add_lines(w.lines);
      if (!w.note.empty()) out_.notes.push_back(std::move(w.note));
      return;
    }
    PictureJob& job = w.job;
    const std::string& name = job.name;
    if (job.read != DataFileResult::kRead) {
      // A file that is not there was warned of with its item already.
      if (job.read != DataFileResult::kNotFound) {
        out_.notes.push_back("picture " + quoted(name) + ": " + unread_reason(job.read));
      }
      return;
    }
    if (!job.cache_note.empty()) out_.cache_notes.push_back(std::move(job.cache_note));
    if (!job.encoded) {
      out_.notes.push_back("picture " + quoted(name) + ": " + job.fault);
      return;
    }
    lines_bytes_ += job.lines.size();
    out_.lines.push_back(std::move(job.lines));
    last_is_picture_ = true;
    ++out_.pictures;
    // The pictures being encoded may take twice what the lines take so far: a page of many
    // pictures is encoded many at a time, and the build takes no more than three times its
    // lines.
    encoder_.set_working_bytes(2 * lines_bytes_);
  }

  // Lines other than a picture's join the piece before them, unless that is a picture's.
  void add_lines(const std::string& lines) {
    if (lines.empty()) return;
    lines_bytes_ += lines.size();
    if (out_.lines.empty() || last_is_picture_) {
      out_.lines.push_back(lines);
      last_is_picture_ = false;
    } else {
      out_.lines.back() += lines;
    }
  }

  // A picture's lines, made on the thread that encoded it.
  static void picture_lines(PictureJob& job) {
    if (!job.encoded) return;
    const EncodedPicture& p = job.picture;
    std::string& lines = job.lines;
    lines.reserve(job.name.size() + 40 + (p.png.size() + 2) / 3 * 4);
    lines += "picture=" + job.name + kLineEnd;
    lines += "picturesize=" + std::to_string(p.width) + "x" + std::to_string(p.height) + kLineEnd;
    lines += "png=";
    append_base64(lines, p.png.data(), p.png.size());
    lines += kLineEnd;
    std::vector<uint8_t>().swap(job.picture.png);
  }

  size_t lines_bytes_ = 0;
  bool last_is_picture_ = false;
  const std::string& folder_;
  const DataFileReading& read_;
  PictureCache* const cache_;
  std::set<std::string> pictures_, documents_;
  PageResources out_;
  std::deque<Waiting> waiting_;
  // Last, so that it is ended first: no thread of it works on a job when the jobs go.
  PictureEncoder encoder_;
};

// The icons of the top-level items, which the start screen shows.
std::set<std::string> start_screen_icons(const ProjectDescription& project) {
  std::set<std::string> names;
  for (const HierarchyRecord& r : project.hierarchy) {
    if (r.wbs.size() != 1 || is_deleted(r)) continue;
    const auto v = static_cast<size_t>(std::max<int>(r.viewable_number, 0));
    const bool viewable = v > 0 && v <= project.viewable_items.size();
    names.insert(
        complete_icon_file_name(viewable ? project.viewable_items[v - 1].icon_file : r.icon_file));
  }
  return names;
}

}  // namespace

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, so that three bytes take two look-ups.
struct Base64Pairs {
  char pair[4096][2];
  constexpr Base64Pairs() : pair() {
    for (int i = 0; i < 4096; ++i) {
      pair[i][0] = kBase64Digits[i >> 6];
      pair[i][1] = kBase64Digits[i & 63];
    }
  }
};
constexpr Base64Pairs kBase64Pairs;

}  // namespace

void append_base64(std::string& out, const uint8_t* bytes, size_t size) {
  const size_t at = out.size();
  out.resize(at + (size + 2) / 3 * 4);
  char* p = out.data() + at;
  size_t i = 0;
  for (; i + 3 <= size; i += 3, p += 4) {
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (static_cast<uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
    std::memcpy(p, kBase64Pairs.pair[n >> 12], 2);
    std::memcpy(p + 2, kBase64Pairs.pair[n & 4095], 2);
  }
  if (i < size) {
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (i + 1 < size ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u);
    p[0] = kBase64Digits[(n >> 18) & 63];
    p[1] = kBase64Digits[(n >> 12) & 63];
    p[2] = i + 1 < size ? kBase64Digits[(n >> 6) & 63] : '=';
    p[3] = '=';
  }
}

std::string PageResources::text() const {
  size_t size = 0;
  for (const std::string& piece : lines) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string& piece : lines) out += piece;
  return out;
}

std::string base64(const uint8_t* bytes, size_t size) {
  std::string out;
  append_base64(out, bytes, size);
  return out;
}

PageResources page_resources(const ProjectDescription& project, const std::string& folder,
                             const DataFileReading& read, const PictureEncoding& encoding) {
  std::vector<ShownFile> files = shown_files(project);
  // The start screen's pictures first: the page shows its first screen once it has read them,
  // while the others are still coming in.
  const std::set<std::string> first = start_screen_icons(project);
  std::stable_partition(files.begin(), files.end(), [&first](const ShownFile& f) {
    return f.picture && std::string_view(f.field) == "icon_file" && first.count(f.name) > 0;
  });
  // No more threads than pictures, and one at least.
  const auto pictures = static_cast<size_t>(
      std::count_if(files.begin(), files.end(), [](const ShownFile& f) { return f.picture; }));
  const unsigned threads = static_cast<unsigned>(
      std::clamp<size_t>(encoding.threads == 0 ? available_processors() : encoding.threads, 1,
                         std::max<size_t>(pictures, 1)));
  PageResources out;
  {
    Collector collect(folder, read, encoding, threads);
    collect.first_lines(
        "screenwidth=" + std::to_string(project.settings.screen_width_px) + kLineEnd +
        "screenheight=" + std::to_string(project.settings.screen_height_px) + kLineEnd);
    for (const ShownFile& f : files) {
      if (f.picture) {
        collect.picture(f.name);
      } else {
        collect.document(f.name);
      }
    }
    out = collect.take();
  }
  give_back_freed_memory();
  return out;
}

}  // namespace qz::projectfile
