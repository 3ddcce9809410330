#include "tools/projectfile/page_resources.h"

#include <malloc.h>

#include <algorithm>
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

// What the pictures took and freed is kept by the allocator for allocations that do not
// come: it goes back to the system before the page is put together.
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
            unsigned threads, size_t pictures)
      : pictures_to_come_(pictures),
        folder_(folder),
        read_(read),
        cache_(encoding.cache),
        encoder_(encoding.cache, threads, picture_lines) {}

  void picture(const std::string& name) {
    if (!usable(name) || !pictures_.insert(name).second) return;
    std::vector<uint8_t> bytes;
    const DataFileResult result =
        read_(name_from_folder(folder_, name), kMaxPictureFileBytes, bytes);
    if (result != DataFileResult::kRead) {
      // A file that is not there was warned of with its item already.
      if (result != DataFileResult::kNotFound) {
        ready("", "picture " + quoted(name) + ": " + unread_reason(result));
      }
      return;
    }
    Waiting& w = waiting_.emplace_back();
    w.picture = true;
    w.job.name = name;
    w.job.file = std::move(bytes);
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
  PageResources& result() { return out_; }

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
      out_.lines += w.lines;
      if (!w.note.empty()) out_.notes.push_back(std::move(w.note));
      return;
    }
    PictureJob& job = w.job;
    const std::string& name = job.name;
    if (!job.cache_note.empty()) out_.cache_notes.push_back(std::move(job.cache_note));
    if (!job.encoded) {
      out_.notes.push_back("picture " + quoted(name) + ": " + job.fault);
      return;
    }
    make_room(job.lines.size());
    out_.lines += job.lines;
    ++out_.pictures;
    // The page takes three times its lines when it is put together: the pictures being
    // encoded may take twice what the lines take so far without making the build take more.
    encoder_.set_working_bytes(2 * out_.lines.size());
  }

  // Room for the picture's lines and, when there is not enough, for as many again as the
  // pictures so far took on average for each picture to come: the lines are not copied again
  // and again as they grow (room that is not filled costs no memory).
  void make_room(size_t more) {
    std::string& lines = out_.lines;
    pictures_to_come_ -= std::min<size_t>(pictures_to_come_, 1);
    picture_bytes_ += more;
    if (lines.capacity() - lines.size() >= more) return;
    const size_t each = picture_bytes_ / (out_.pictures + 1);
    lines.reserve(lines.size() + more + each * pictures_to_come_ + each * pictures_to_come_ / 4);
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

  size_t pictures_to_come_;  // at most, as far as the names tell
  size_t picture_bytes_ = 0;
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

void append_base64(std::string& out, const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t at = out.size();
  out.resize(at + (size + 2) / 3 * 4);
  char* p = out.data() + at;
  size_t i = 0;
  for (; i + 3 <= size; i += 3, p += 4) {
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (static_cast<uint32_t>(bytes[i + 1]) << 8) | bytes[i + 2];
    p[0] = kDigits[(n >> 18) & 63];
    p[1] = kDigits[(n >> 12) & 63];
    p[2] = kDigits[(n >> 6) & 63];
    p[3] = kDigits[n & 63];
  }
  if (i < size) {
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (i + 1 < size ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u);
    p[0] = kDigits[(n >> 18) & 63];
    p[1] = kDigits[(n >> 12) & 63];
    p[2] = i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
    p[3] = '=';
  }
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
    Collector collect(folder, read, encoding, threads, pictures);
    collect.result().lines +=
        "screenwidth=" + std::to_string(project.settings.screen_width_px) + kLineEnd +
        "screenheight=" + std::to_string(project.settings.screen_height_px) + kLineEnd;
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
