#include "tools/projectfile/page_resources.h"

#include <nlohmann/json.hpp>
#include <set>

#include "tools/projectfile/application_checks.h"
#include "tools/projectfile/cp437.h"
#include "tools/projectfile/document_text.h"
#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/png_image.h"

namespace qz::projectfile {
namespace {

constexpr const char* kLineEnd = "\r\n";

std::string quoted(const std::string& bytes) { return nlohmann::json(cp437_to_utf8(bytes)).dump(); }

std::string unread_reason(DataFileResult result) {
  switch (result) {
    case DataFileResult::kNotFound:
      return "not found";
    case DataFileResult::kNotAFile:
      return "not a file";
    case DataFileResult::kTooLarge:
      return "too large";
    case DataFileResult::kReadError:
    case DataFileResult::kRead:
      break;
  }
  return "cannot be read";
}

class Collector {
 public:
  Collector(const std::string& folder, const DataFileReading& read)
      : folder_(folder), read_(read) {}

  void picture(const std::string& name) {
    if (!usable(name) || !pictures_.insert(name).second) return;
    std::vector<uint8_t> bytes;
    const DataFileResult result =
        read_(name_from_folder(folder_, name), kMaxPictureFileBytes, bytes);
    if (result != DataFileResult::kRead) {
      out_.notes.push_back("picture " + quoted(name) + ": " + unread_reason(result));
      return;
    }
    RgbPicture decoded;
    std::string why;
    if (!decode_pcx(bytes.data(), bytes.size(), decoded, why)) {
      out_.notes.push_back("picture " + quoted(name) + ": cannot be decoded: " + why);
      return;
    }
    const std::vector<uint8_t> png = encode_png(decoded);
    if (png.empty()) {
      out_.notes.push_back("picture " + quoted(name) + ": cannot be encoded");
      return;
    }
    out_.lines += "picture=" + name + kLineEnd;
    out_.lines += "picturesize=" + std::to_string(decoded.width) + "x" +
                  std::to_string(decoded.height) + kLineEnd;
    out_.lines += "png=" + base64(png.data(), png.size()) + kLineEnd;
    ++out_.pictures;
  }

  void document(const std::string& name) {
    if (!usable(name) || !documents_.insert(name).second) return;
    std::vector<uint8_t> bytes;
    const DataFileResult result = read_(name_from_folder(folder_, name), kMaxDocumentBytes, bytes);
    if (result != DataFileResult::kRead) {
      const bool large = result == DataFileResult::kTooLarge;
      out_.notes.push_back("document " + quoted(name) + ": " +
                           (large ? "not text (larger than 1 MB)" : unread_reason(result)));
      return;
    }
    std::string text;
    if (!document_text(bytes.data(), bytes.size(), text)) {
      out_.notes.push_back("document " + quoted(name) + ": not text (it holds NUL bytes)");
      return;
    }
    out_.lines += "document=" + name + kLineEnd;
    out_.lines += (utf8_document(bytes.data(), bytes.size()) ? "utf8=" : "text=") +
                  base64(reinterpret_cast<const uint8_t*>(text.data()), text.size()) + kLineEnd;
    ++out_.documents;
  }

  PageResources take() { return std::move(out_); }
  PageResources& result() { return out_; }

 private:
  // A name that a data line can carry whole: a line end inside would cut it.
  static bool usable(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
  }

  const std::string& folder_;
  const DataFileReading& read_;
  std::set<std::string> pictures_, documents_;
  PageResources out_;
};

}  // namespace

std::string base64(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t n = (static_cast<uint32_t>(bytes[i]) << 16) |
                       (i + 1 < size ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u) |
                       (i + 2 < size ? bytes[i + 2] : 0u);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kDigits[n & 63] : '=';
  }
  return out;
}

PageResources page_resources(const ProjectDescription& project, const std::string& folder,
                             const DataFileReading& read) {
  Collector collect(folder, read);
  collect.result().lines +=
      "screenwidth=" + std::to_string(project.settings.screen_width_px) + kLineEnd +
      "screenheight=" + std::to_string(project.settings.screen_height_px) + kLineEnd;
  for (const ShownFile& f : shown_files(project)) {
    if (f.picture) {
      collect.picture(f.name);
    } else {
      collect.document(f.name);
    }
  }
  return collect.take();
}

}  // namespace qz::projectfile
