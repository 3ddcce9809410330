/*
 * Turns a folder tree of pictures and text files into a project description with the converted
 * files beside it. run_import_command reads the arguments and import_folder runs one Import, which
 * checks the command line, scans the tree into Entry nodes, converts the files into staging,
 * prunes what failed, numbers the rest and puts the results in place in one step. These stages
 * share the Entry tree and must run in that order. A file that can't be used is warned about and
 * left out; a tree that WBS codes can't carry or an output that can't be written ends the import.
 */
#include "tools/projectfile/folder_import.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "tools/projectfile/authored_description.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/document_text.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/import_naming.h"
#include "tools/projectfile/output_folders.h"
#include "tools/projectfile/pcx_writer.h"
#include "tools/projectfile/picture_codec.h"
#include "tools/projectfile/picture_scaling.h"

namespace qz::projectfile {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPictures = "pictures";
constexpr const char* kIcons = "icons";
constexpr const char* kDocuments = "documents";
// What a pathname or icon name holds at most: its 61-byte field less the NUL that ends it.
constexpr size_t kMaxFileNameChars = 60;
// The largest picture and document files read; a document also has to fit a document screen
// once it is converted (kMaxDocumentBytes).
constexpr uint64_t kMaxPictureSourceBytes = 256u << 20;
// This may exceed kMaxDocumentBytes because UTF-8 text can shrink: a character of two to four
// bytes becomes a single one in code page 437.
constexpr uint64_t kMaxDocumentSourceBytes = 4u << 20;

// The 16 colours of the PC, as the page shows the colour numbers of the settings.
Colour pc_colour(int index) {
  static constexpr uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // An index outside 0 to 15 gives colour 0, black. The casts keep the low 8 bits after each
  // shift, so 0xAA5500 becomes 0xAA, 0x55, 0x00.
  const uint32_t c = kPalette[index >= 0 && index < 16 ? index : 0];
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// A path as messages show it: a JSON string, so that any byte of a file name is shown and
// none ends the line.
std::string shown(const std::string& path) {
  // By default dump() throws on bytes that are not valid UTF-8, which a file name can hold; the
  // replace handler writes U+FFFD for them instead.
  return nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `ending` has to be in lower case, since only the name's letters A to Z are folded. The name must
// be longer than the ending, so a file called just ".png" does not match.
bool ends_with_letters(const std::string& name, std::string_view ending) {
  if (name.size() <= ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    char c = name[name.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != ending[i]) return false;
  }
  return true;
}

// Only the last part of the path counts, so "out/.json" is refused: nothing stands before its
// ending.
bool is_description_name(const std::string& name) {
  return ends_with_letters(stdfs::path(name).filename().string(), ".json");
}

enum class Kind { kFolder, kPicture, kDocument };

// One entry of the tree: a folder with its entries in their order, or a file to convert.
struct Entry {
  Kind kind = Kind::kFolder;
  std::string file_name;  // as the folder lists it
  std::string path;       // the path it is opened by: FOLDER/…/file_name
  std::string relative;   // from FOLDER, for the item's comment
  EntryName name;
  FileIdentity identity;
  std::vector<Entry> children;
  // What the conversion made: the pathname of the picture or document, the icon of a picture.
  bool converted = false;
  // Both are paths below the output folder, as passed to write_file; a document leaves icon empty.
  std::string pathname, icon;
};

// A folder on the way from FOLDER to the one being scanned. A child folder with the same identity
// would lead back up the tree and never end.
struct Ancestor {
  FileIdentity identity;
  std::string path;
};

// The bytes of a regular file, opened without blocking. False with `why` set.
bool read_source(FileSystem& fs, const std::string& path, uint64_t limit, std::string& bytes,
                 std::string& why) {
  std::string reason;
  switch (fs.read_whole(path, limit, bytes, reason)) {
    case WholeRead::kRead:
      return true;
    case WholeRead::kNotFound:
      why = "can't be opened (No such file or directory)";
      break;
    case WholeRead::kNotARegularFile:
      why = "not a file";
      break;
    case WholeRead::kTooLarge:
      // The shift turns bytes into MiB: 4194304 gives 4.
      why = "larger than " + std::to_string(limit >> 20) + " MiB";
      break;
    case WholeRead::kCannotOpen:
      why = "can't be opened (" + reason + ")";
      break;
    case WholeRead::kReadError:
      why = "can't be read (" + reason + ")";
      break;
  }
  return false;
}

// A text's line ends as DOS ends them, CR LF: a lone LF or CR becomes CR LF.
std::string dos_lines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of a CR LF pair, which would otherwise become a second line end. "a\r\nb"
      // stays as it is, while "a\n\rb" becomes two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string as_string(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// True when `inner` is `outer` or lies inside it.
bool within(const stdfs::path& inner, const stdfs::path& outer) {
  // Compares whole path parts, not characters, so "/a/bc" does not lie in "/a/b". Links and ".."
  // are not resolved here; callers pass resolved paths.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// The folder a path lies in, as a path to open ("." for a bare name).
std::string folder_of(const std::string& path) {
  const stdfs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

// Serves a single run(): the counters, the names taken and the map of converted files are not
// reset. It keeps references to the request, the file system and the streams, which have to
// outlive it.
class Import {
 public:
  Import(const ImportRequest& request, FileSystem& fs, std::ostream& out, std::ostream& err)
      : request_(request), fs_(fs), out_(out), err_(err) {}

  int run() {
    const int checked = check_command_line();
    if (checked != projectfile_exit::kDone) return checked;
    step("Reading " + request_.folder);
    root_.kind = Kind::kFolder;
    root_.path = folder_path_;
    std::vector<Ancestor> ancestors;
    if (!scan(root_, 0, ancestors)) return projectfile_exit::kBadData;
    if (root_.children.empty()) {
      return failed(shown(request_.folder) + " holds no pictures or documents to import");
    }
    std::string error;
    // Staging begins only after the scan has found something to import, so a wrong or empty FOLDER
    // ends the run before any output is written.
    output_ = std::make_unique<OutputFolders>(fs_, output_folder_);
    if (!output_->begin(error) || !output_->make_folder(kPictures, error) ||
        !output_->make_folder(kIcons, error) || !output_->make_folder(kDocuments, error)) {
      return failed(error);
    }
    if (!convert_all()) return projectfile_exit::kBadData;
    // Pruning comes before add_items, so item numbers and codes have no gaps where a file failed.
    // It moves the entries, so the pointers in converted_ must not be used from here on.
    prune(root_);
    if (root_.children.empty()) {
      return failed(shown(request_.folder) +
                    " holds no picture or document that could be imported");
    }
    AuthoredDescription description;
    description.comment =
        "Made by projectfile import: the pictures, icons and documents it names lie beside it, "
        "in pictures/, icons/ and documents/";
    description.project.settings = settings_;
    add_items(root_, "", description);
    if (!output_->write_file(description_name_, write_authored_description(description), error)) {
      return failed(error);
    }
    // The last look for a signal before files are replaced; up to here the results exist only in
    // staging.
    if (BuildInterrupts::pending() != 0) return projectfile_exit::kBadData;
    if (!output_->put_in_place({kPictures, kIcons, kDocuments, description_name_}, request_.force,
                               error)) {
      return failed(error + "; nothing is changed");
    }
    std::string groups = std::to_string(groups_) + (groups_ == 1 ? " group, " : " groups, ");
    step("Wrote " + request_.description + " with " + groups + std::to_string(pictures_) +
         (pictures_ == 1 ? " picture" : " pictures") + " and " + std::to_string(documents_) +
         (documents_ == 1 ? " document" : " documents") +
         " (pictures/, icons/ and documents/ beside it)");
    step("Build it with: projectfile build " + request_.description + " OUTDIR");
    return projectfile_exit::kDone;
  }

 private:
  // For a command line that has to be changed; failed() is for folders and files that can't be
  // used. The two differ in the exit status.
  int refuse(const std::string& message) {
    err_ << "projectfile: import: " << message << "\n";
    err_.flush();
    return projectfile_exit::kUsage;
  }

  int failed(const std::string& message) {
    err_ << "projectfile: import: " << message << "\n";
    err_.flush();
    return projectfile_exit::kBadData;
  }

  // Returns false so that scanning and converting can report and stop in one statement, `return
  // fatal(...)`; their callers pass the false up to run(), which turns it into kBadData.
  bool fatal(const std::string& message) {
    failed(message);
    return false;
  }

  void warn(const std::string& path, const std::string& note) {
    err_ << "projectfile: warning: " << shown(path) << ": " << note << "\n";
  }

  void step(const std::string& what) {
    out_ << what << "\n";
    // Flushed at once, so that progress shows while a long import runs, even when the output goes
    // to a pipe.
    out_.flush();
  }

  // Checks what can be told before the tree is read, and on the way fills folder_path_,
  // description_name_, output_folder_ and settings_. The later stages rely on these, so they may
  // run only after kDone.
  int check_command_line() {
    if (!is_description_name(request_.description)) {
      return refuse("DESCRIPTION " + shown(request_.description) +
                    " does not end in .json; import writes a description");
    }
    // "photos//" becomes "photos", so that joining names with "/" gives clean paths; a lone "/" is
    // kept, as it would otherwise become empty.
    folder_path_ = request_.folder;
    while (folder_path_.size() > 1 && folder_path_.back() == '/') folder_path_.pop_back();
    FileIdentity identity;
    std::string why;
    const Standing at = fs_.identify(folder_path_, true, identity, why);
    if (at == Standing::kNothing) {
      return failed("can't open " + shown(request_.folder) + ": " + why);
    }
    if (at != Standing::kFolder) {
      return refuse("FOLDER " + shown(request_.folder) + " is not a folder");
    }
    const std::string description_folder = folder_of(request_.description);
    if (fs_.standing(description_folder, true) != Standing::kFolder) {
      return failed("the folder of " + shown(request_.description) + ", " +
                    shown(description_folder) + ", is not there");
    }
    const stdfs::path folder = fs_.resolved_path(folder_path_);
    const stdfs::path beside = fs_.resolved_path(description_folder);
    if (beside.empty()) return failed("can't open " + shown(description_folder));
    // Compared as resolved paths, so a different spelling of the same folder is caught too. Output
    // inside FOLDER would change the tree being imported, and --force does not lift this.
    if (within(beside, folder)) {
      return refuse(shown(request_.description) + " would lie in FOLDER " + shown(request_.folder) +
                    ", which import never writes; name a description outside it");
    }
    description_name_ = stdfs::path(request_.description).filename().string();
    std::vector<std::string> standing;
    for (const std::string& name : {description_name_, std::string(kPictures), std::string(kIcons),
                                    std::string(kDocuments)}) {
      // Named as the description was: "album.json" and "pictures" for a bare name.
      const stdfs::path given = stdfs::path(request_.description).parent_path();
      const std::string path = given.empty() ? name : (given / name).string();
      if (fs_.standing(path) == Standing::kNothing) continue;
      const stdfs::path real = fs_.resolved_path(path);
      // The opposite case: FOLDER lies in a folder that is about to be replaced. Importing
      // "pictures/holiday" to "album.json" would replace "pictures" and the source with it, so
      // this is refused even with --force. The description is left out of the test, being a file
      // and not a folder.
      if (!real.empty() && name != description_name_ && within(folder, real)) {
        return refuse("FOLDER " + shown(request_.folder) + " lies in " + shown(path) +
                      ", which import would replace; move it or import elsewhere");
      }
      standing.push_back(shown(path));
    }
    if (!standing.empty() && !request_.force) {
      std::string names;
      for (size_t i = 0; i < standing.size(); ++i) {
        // Joins the names as a sentence does: "a and b" for two, "a, b and c" for three.
        names += (i == 0 ? "" : i + 1 == standing.size() ? " and " : ", ") + standing[i];
      }
      return refuse(names + (standing.size() == 1 ? " is" : " are") +
                    " there already; --force replaces " + (standing.size() == 1 ? "it" : "them"));
    }
    output_folder_ = description_folder;
    // Parsing an empty object gives the default settings. Pictures are fitted to this screen size
    // and the same settings are written to the description, so the two agree.
    settings_ = parse_description("{}").description.settings;
    return projectfile_exit::kDone;
  }

  // Lists a folder's entries into `folder.children`, in their order, with the folders' own
  // entries; false (the message told) when the tree cannot be imported.
  bool scan(Entry& folder, size_t level, std::vector<Ancestor>& ancestors) {
    FileIdentity identity;
    std::string why;
    // The folder is on the list only while its own entries are scanned, so the list is always the
    // current way down and not the folders seen so far. A folder linked from two places side by
    // side is therefore scanned at both.
    if (fs_.identify(folder.path, true, identity, why) != Standing::kNothing) {
      ancestors.push_back({identity, folder.path});
    }
    const bool listed = scan_entries(folder, level, ancestors);
    // Popped only if it was pushed, which the path tells: when identify found nothing, the last
    // ancestor is still the parent.
    if (!ancestors.empty() && ancestors.back().path == folder.path) ancestors.pop_back();
    return listed;
  }

  bool scan_entries(Entry& folder, size_t level, std::vector<Ancestor>& ancestors) {
    std::vector<std::string> names;
    std::string why;
    if (!fs_.list_folder(folder.path, names, why)) {
      // Only FOLDER itself has to be readable. A folder further down counts as empty, and the
      // caller then leaves it out.
      if (level == 0) return fatal("can't open " + shown(folder.path) + ": " + why);
      warn(folder.path, "can't be read (" + why + "); left out");
      return true;
    }
    // Hidden entries are left out.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.empty() || n[0] == '.'; }),
                names.end());
    // Sets the order in which entries are visited, so warnings come in the same order on each run;
    // the order within the group is set by the second sort below.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      Entry child;
      child.file_name = name;
      child.path = folder.path + "/" + name;
      child.relative = folder.relative.empty() ? name : folder.relative + "/" + name;
      // Looked at first without following a link, so that a link that leads nowhere gets its own
      // message.
      Standing at = fs_.identify(child.path, false, child.identity, why);
      if (at == Standing::kNothing) {
        warn(child.path, "can't be read (" + why + "); left out");
        continue;
      }
      if (at == Standing::kLink) {
        // Following the link replaces the identity with that of its target. This lets the loop
        // check below and converted_before() recognise a file or folder whatever path led to it.
        at = fs_.identify(child.path, true, child.identity, why);
        if (at == Standing::kNothing) {
          warn(child.path, "a link that leads nowhere; left out");
          continue;
        }
      }
      if (at == Standing::kFolder) {
        child.kind = Kind::kFolder;
        // Compares identities because the paths differ: a link "a/b/up" to "a" has a path of its
        // own but the identity of "a".
        const auto loop =
            std::find_if(ancestors.begin(), ancestors.end(),
                         [&child](const Ancestor& a) { return a.identity == child.identity; });
        if (loop != ancestors.end()) {
          warn(child.path,
               "a link back to " + shown(loop->path) + ", which it lies in; not followed");
          continue;
        }
      } else if (at != Standing::kFile) {
        warn(child.path, "not a file or a folder; left out");
        continue;
      } else if (ends_with_letters(name, ".pcx") || ends_with_letters(name, ".pcc") ||
                 ends_with_letters(name, ".png") || ends_with_letters(name, ".jpg") ||
                 ends_with_letters(name, ".jpeg")) {
        child.kind = Kind::kPicture;
      } else if (ends_with_letters(name, ".txt") || ends_with_letters(name, ".md")) {
        child.kind = Kind::kDocument;
      } else {
        warn(child.path,
             "neither a picture (.pcx, .pcc, .png, .jpg, .jpeg) nor a document (.txt, .md); "
             "left out");
        continue;
      }
      // FOLDER is level 0 and a code gains one character per level, so an entry of a folder at
      // level n needs a code of n + 1 characters. The check stands before the recursion and so
      // also bounds it.
      if (level + 1 > kMaxImportDepth) {
        return fatal(shown(folder.path) + ": its entries would lie deeper than the " +
                     std::to_string(kMaxImportDepth) + " levels a WBS code can carry");
      }
      if (child.kind == Kind::kFolder) {
        // Scanned before the entry is kept, since only then is it known whether the folder holds
        // anything.
        if (!scan(child, level + 1, ancestors)) return false;
        if (child.children.empty()) {
          warn(child.path, "holds no pictures or documents; left out");
          continue;
        }
      }
      child.name = entry_name(name, child.kind == Kind::kFolder);
      for (const std::string& note : child.name.notes) warn(child.path, note);
      folder.children.push_back(std::move(child));
    }
    // The final order of the group: codes, hot keys and the folder's icon follow it. The file name
    // is passed along beside the displayed name, as two files can end up with the same one.
    std::sort(folder.children.begin(), folder.children.end(), [](const Entry& a, const Entry& b) {
      return comes_before(a.name, a.file_name, b.name, b.file_name);
    });
    if (folder.children.size() > max_group_items()) {
      return fatal(shown(folder.path) + ": " + std::to_string(folder.children.size()) +
                   " entries to import, and a group holds at most " +
                   std::to_string(max_group_items()) +
                   ", one for each character a WBS code can end in; split it into folders");
    }
    return true;
  }

  // Counts the files at any depth, not the folders; this is the total that the progress lines
  // count towards.
  static size_t count_files(const Entry& folder) {
    size_t n = 0;
    for (const Entry& e : folder.children) n += e.kind == Kind::kFolder ? count_files(e) : 1;
    return n;
  }

  bool convert_all() {
    total_ = count_files(root_);
    step("Converting " + std::to_string(total_) + (total_ == 1 ? " file" : " files"));
    return convert_in(root_);
  }

  // False means that the whole import stops, for an output that can't be written or a signal. A
  // file that can't be converted gives true and keeps `converted` false, which prune() looks at
  // later.
  bool convert_in(Entry& folder) {
    for (Entry& e : folder.children) {
      if (e.kind == Kind::kFolder) {
        if (!convert_in(e)) return false;
        continue;
      }
      if (!(e.kind == Kind::kPicture ? convert_picture(e) : convert_document(e))) return false;
      ++done_;
      // done_ counts files left out too, so it reaches total_ at the end and the last line is
      // always told. Small imports show no progress lines.
      if (total_ > kImportProgressEvery && (done_ % kImportProgressEvery == 0 || done_ == total_)) {
        step("  " + std::to_string(done_) + " of " + std::to_string(total_) + " files");
      }
      // A signal that came ends the import here; the staging folder goes with it.
      if (BuildInterrupts::pending() != 0) return false;
    }
    return true;
  }

  // The same file reached twice (through a link, or a second hard link) is converted once.
  const Entry* converted_before(const Entry& e) {
    // Only successful conversions are in the map, so a file that failed is tried and warned about
    // again under its other path.
    const auto at = converted_.find(e.identity);
    return at == converted_.end() ? nullptr : at->second;
  }

  bool convert_picture(Entry& e) {
    if (const Entry* before = converted_before(e)) {
      e.converted = true;
      e.pathname = before->pathname;
      e.icon = before->icon;
      return true;
    }
    std::string bytes, why;
    if (!read_source(fs_, e.path, kMaxPictureSourceBytes, bytes, why)) {
      warn(e.path, why + "; left out");
      return true;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The format is told from the bytes, not from the name, so a JPEG picture named ".png" is
    // still decoded as JPEG.
    const PictureFormat format = picture_format(data, bytes.size());
    const uint32_t screen_w = static_cast<uint32_t>(settings_.screen_width_px);
    const uint32_t screen_h = static_cast<uint32_t>(settings_.screen_height_px);
    RgbPicture picture;
    bool decoded = false;
    switch (format) {
      case PictureFormat::kPcx:
        decoded = decode_pcx(data, bytes.size(), picture, why);
        break;
      case PictureFormat::kPng:
        decoded = decode_png(data, bytes.size(), pc_colour(settings_.colour[4]), picture, why);
        break;
      case PictureFormat::kJpeg:
        decoded = decode_jpeg(data, bytes.size(), screen_w, screen_h, picture, why);
        break;
      case PictureFormat::kUnknown:
        why = "no PCX, PNG or JPEG picture";
        break;
    }
    if (!decoded) {
      warn(e.path, "cannot be decoded: " + why + "; left out");
      return true;
    }
    const PictureSize on_screen = fitted_size(picture.width, picture.height, screen_w, screen_h);
    std::string pcx;
    // Decoding was still needed, to learn the size and to make the icon. `data` points into
    // `bytes` and must not be used after the move; only the decoded picture is used from here on.
    if (format == PictureFormat::kPcx && on_screen.width == picture.width &&
        on_screen.height == picture.height) {
      pcx = std::move(bytes);  // a PCX that fits the screen is copied as it is
    } else {
      pcx = as_string(encode_pcx(scale_picture(picture, on_screen)));
    }
    // Scaled from the decoded picture and not from the version fitted to the screen, so the icon
    // does not lose detail twice.
    const RgbPicture icon = scale_picture(
        picture,
        fitted_size(picture.width, picture.height, request_.icon_width, request_.icon_height));
    const std::string icon_pcx = as_string(encode_pcx(icon));
    // An empty result means that the encoder could not write the picture. Both are checked before
    // a name is taken, so a picture left out here uses up no name and leaves no file in staging.
    if (pcx.empty() || icon_pcx.empty()) {
      warn(e.path, "cannot be written as a PCX picture; left out");
      return true;
    }
    const std::string stem = file_stem(e.name.name);
    e.pathname = names_.take(std::string(kPictures) + "/", stem, ".PCX");
    e.icon = names_.take(std::string(kIcons) + "/", stem, ".PCC");
    std::string error;
    // An output that can't be written is not the fault of this picture and would likely hit the
    // next one as well, so it ends the import instead of leaving the file out.
    if (!output_->write_file(e.pathname, pcx, error) ||
        !output_->write_file(e.icon, icon_pcx, error)) {
      return fatal(error);
    }
    e.converted = true;
    converted_[e.identity] = &e;
    return true;
  }

  bool convert_document(Entry& e) {
    if (const Entry* before = converted_before(e)) {
      e.converted = true;
      e.pathname = before->pathname;
      return true;
    }
    std::string bytes, why;
    if (!read_source(fs_, e.path, kMaxDocumentSourceBytes, bytes, why)) {
      warn(e.path, why + "; left out");
      return true;
    }
    // document_text() refuses a file with a NUL anywhere in it, so such a file could not be shown
    // once imported.
    if (bytes.find('\0') != std::string::npos) {
      warn(e.path, "not text (it holds NUL bytes); left out");
      return true;
    }
    const MappedText mapped = text_to_cp437(bytes);
    // Bytes that are not UTF-8 are kept and only warned about, as old DOS texts are in code page
    // 437 already.
    if (!mapped.utf8) {
      warn(e.path, "not UTF-8 text: its bytes are taken as code page 437 as they are");
    } else if (mapped.replaced > 0) {
      warn(e.path, std::to_string(mapped.replaced) +
                       (mapped.replaced == 1 ? " character is" : " characters are") +
                       " not in code page 437 (or would break a line) and shown as \"?\"");
    }
    const std::string text = dos_lines(mapped.bytes);
    // Measured after the line ends are converted, since that is what gets written and it can be
    // longer than the source: 1000000 bytes with 60000 lone LFs become 1060000, above the limit of
    // 1048576.
    if (text.size() > kMaxDocumentBytes) {
      warn(e.path, "larger than 1 MB, more than a document screen shows; left out");
      return true;
    }
    e.pathname = names_.take(std::string(kDocuments) + "/", file_stem(e.name.name), ".TXT");
    std::string error;
    if (!output_->write_file(e.pathname, text, error)) return fatal(error);
    e.converted = true;
    converted_[e.identity] = &e;
    return true;
  }

  // Leaves out the files that could not be converted and the folders left with nothing.
  void prune(Entry& folder) {
    // Works from the bottom up: a folder is pruned first and then tested for being empty, so a
    // chain of folders around one failed file disappears as a whole. Failed files go without a
    // message because their conversion has warned already. The order of the entries is kept.
    std::vector<Entry> kept;
    for (Entry& e : folder.children) {
      if (e.kind == Kind::kFolder) {
        prune(e);
        if (e.children.empty()) {
          warn(e.path, "nothing in it could be imported; left out");
          continue;
        }
      } else if (!e.converted) {
        continue;
      }
      kept.push_back(std::move(e));
    }
    folder.children = std::move(kept);
  }

  // The icon of a folder's first picture, in its order, at any depth; "" when it has none.
  static std::string first_icon(const Entry& folder) {
    // Called after prune(), so a picture met here has been converted and has its icon. Documents
    // have none and are passed over.
    for (const Entry& e : folder.children) {
      if (e.kind == Kind::kPicture) return e.icon;
      if (e.kind == Kind::kFolder) {
        std::string icon = first_icon(e);
        if (!icon.empty()) return icon;
      }
    }
    return "";
  }

  // Walks the tree depth first and adds one hierarchy item per entry, with a viewable item as well
  // for a file. `code` is the parent's WBS code, empty at the top, and each level adds one
  // character: code "12" with the character "3" gives "123".
  void add_items(const Entry& folder, const std::string& code, AuthoredDescription& d) {
    std::vector<std::string> names;
    for (const Entry& e : folder.children) names.push_back(e.name.name);
    // Codes and hot keys are worked out for the group as a whole; characters[i] and keys[i] belong
    // to children[i], so the three must keep the same order.
    const std::string characters = group_code_characters(folder.children.size());
    const std::vector<char> keys = group_hot_keys(names);
    for (size_t i = 0; i < folder.children.size(); ++i) {
      const Entry& e = folder.children[i];
      HierarchyRecord item;
      item.wbs = code + characters[i];
      item.item_name = e.name.name;
      item.hot_key = keys[i];
      if (e.kind == Kind::kFolder) {
        item.icon_file = first_icon(e);
        // The group's own item goes in before its children. Item and comment are added together
        // here and below, because the two lists are matched by position.
        d.project.hierarchy.push_back(item);
        d.hierarchy_comments.push_back(e.relative);
        ++groups_;
        add_items(e, item.wbs, d);
        continue;
      }
      ViewableRecord shown_item;
      // Numbers start at 1, as the size is taken before the record is added: the first file gets
      // 1. The hierarchy item refers to the file by this number, while a group's item is left at
      // the default.
      shown_item.item_number = static_cast<int32_t>(d.project.viewable_items.size() + 1);
      shown_item.pathname = e.pathname;
      shown_item.label = e.name.name;
      shown_item.icon_file = e.icon;
      shown_item.item_name = e.name.name;
      shown_item.hot_key = keys[i];
      d.project.viewable_items.push_back(shown_item);
      item.viewable_number = shown_item.item_number;
      d.project.hierarchy.push_back(item);
      d.hierarchy_comments.push_back(e.relative);
      // The condition picks which counter is raised. A file reached by two paths is converted once
      // but listed twice, so it counts twice here.
      ++(e.kind == Kind::kPicture ? pictures_ : documents_);
    }
  }

  const ImportRequest& request_;
  FileSystem& fs_;
  std::ostream& out_;
  std::ostream& err_;

  std::string folder_path_;       // FOLDER without trailing slashes
  std::string description_name_;  // DESCRIPTION's own name, in the folder it lies in
  std::string output_folder_;     // the folder of DESCRIPTION
  Settings settings_;
  std::unique_ptr<OutputFolders> output_;  // made once the command line is checked
  Entry root_;
  FileNames names_{kMaxFileNameChars};
  // Points to entries inside root_. The pointers hold from the end of the scan until prune(),
  // because the vectors of children do not change in between.
  std::map<FileIdentity, const Entry*> converted_;
  size_t total_ = 0, done_ = 0;
  size_t groups_ = 0, pictures_ = 0, documents_ = 0;
};

}  // namespace

// Takes "64x48" or "64X48". The results are written only on success, so after a refusal the
// caller's values are unchanged.
bool parse_icon_size(const std::string& text, uint32_t& width, uint32_t& height) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
  const auto number = [](const std::string& digits, uint32_t& value) {
    // At most four digits, so stoul can't overflow and throw. The digit check also refuses signs
    // and blanks, which stoul would accept, and a second "x": in "64x48x2" the height would be
    // "48x2".
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    value = static_cast<uint32_t>(std::stoul(digits));
    return true;
  };
  uint32_t w = 0, h = 0;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  // The upper limit is the default screen of an empty description, the same one that the import
  // fits pictures to.
  const Settings screen = parse_description("{}").description.settings;
  if (w < 8 || h < 8 || w > static_cast<uint32_t>(screen.screen_width_px) ||
      h > static_cast<uint32_t>(screen.screen_height_px)) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

int run_import_command(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                       std::ostream& err) {
  const auto usage = [&err](const std::string& message) {
    err << "projectfile: " << message << "\n"
        << "Try 'projectfile --help' for more information.\n";
    err.flush();
    return projectfile_exit::kUsage;
  };
  ImportRequest request;
  std::vector<std::string> operands;
  bool options_end = false, icon_size_given = false;
  // Starts at 1, so args[0] is not taken as an operand.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_end) {
      // After "--" an argument is an operand even when it starts with "-", so folders with such
      // names can be given.
      operands.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--force") {
      request.force = true;
    } else if (a == "--icon-size" || a.rfind("--icon-size=", 0) == 0) {
      if (icon_size_given) return usage("--icon-size given twice");
      icon_size_given = true;
      std::string size;
      if (a == "--icon-size") {
        // Steps on to the value, so the loop does not see it again as an operand.
        if (++i == args.size()) return usage("--icon-size needs WxH");
        size = args[i];
      } else {
        // 12 is the length of "--icon-size=". With nothing after it the size is empty, which
        // parse_icon_size refuses.
        size = a.substr(12);
      }
      if (!parse_icon_size(size, request.icon_width, request.icon_height)) {
        return usage("--icon-size needs WxH, each side from 8 up to the screen's 640x480, not '" +
                     size + "'");
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here and counts as an operand.
      return usage("unknown option '" + a + "'");
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) return usage("import needs FOLDER and DESCRIPTION.json");
  request.folder = operands[0];
  request.description = operands[1];
  return import_folder(request, fs, out, err);
}

int import_folder(const ImportRequest& request, FileSystem& fs, std::ostream& out,
                  std::ostream& err) {
  // Has to live until the function returns, because the import asks for pending signals while it
  // runs and the check below asks once more.
  const BuildInterrupts interrupts;
  // The Import is a temporary, destroyed at the end of this statement together with its
  // OutputFolders. The cleanup has therefore been done before end_by() ends the program; a named
  // object would still exist at that point.
  const int status = Import(request, fs, out, err).run();
  // Ended from outside before the files were in place: the staging folder is gone, and
  // projectfile ends by that signal. Once they are in place, the import has worked.
  if (status != projectfile_exit::kDone && BuildInterrupts::pending() != 0) {
    BuildInterrupts::end_by(BuildInterrupts::pending());
  }
  return status;
}

}  // namespace qz::projectfile
