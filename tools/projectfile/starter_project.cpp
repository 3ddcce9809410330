/*
 * Makes a ready-to-build example project in a new or empty folder: drawn pictures, icons, a text
 * document and the JSON description that ties them together. run_new_command takes the folder from
 * the command line and hands it to make_starter_project, which runs make() while a BuildInterrupts
 * object stands. make() checks the folder, gets the files as bytes in memory from starter_files,
 * and writes them through OutputFolders, putting them in place as the last step. The pictures are
 * computed: the drawing functions paint a Canvas, whose pixels then go to the PCX encoder. Paths
 * are spelled out in both starter_files and starter_description, and the two must agree.
 */
#include "tools/projectfile/starter_project.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tools/projectfile/authored_description.h"
#include "tools/projectfile/build_interrupts.h"
#include "tools/projectfile/description_parser.h"
#include "tools/projectfile/exit_status.h"
#include "tools/projectfile/import_naming.h"
#include "tools/projectfile/output_folders.h"
#include "tools/projectfile/pcx_writer.h"
#include "tools/projectfile/picture_scaling.h"

namespace qz::projectfile {
namespace {

namespace stdfs = std::filesystem;

// A canvas to draw the starter's pictures on.
class Canvas {
 public:
  Canvas(uint32_t width, uint32_t height) {
    picture_.width = width;
    picture_.height = height;
    // Three bytes a pixel, row by row from the top, all black at first. The cast comes before the
    // multiplication so that the size is not computed in 32 bits.
    picture_.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  }
  uint32_t width() const { return picture_.width; }
  uint32_t height() const { return picture_.height; }
  void set(uint32_t x, uint32_t y, uint32_t colour) {
    // Points outside are dropped, so a shape may run over the right or bottom edge. A coordinate
    // below zero would wrap to a huge unsigned number and be dropped too.
    if (x >= picture_.width || y >= picture_.height) return;
    uint8_t* p = picture_.rgb.data() + (static_cast<size_t>(y) * picture_.width + x) * 3;
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  }
  // Every pixel whose centre `inside` takes.
  template <typename Inside>
  void fill(uint32_t colour, Inside inside) {
    for (uint32_t y = 0; y < picture_.height; ++y) {
      for (uint32_t x = 0; x < picture_.width; ++x) {
        if (inside(x + 0.5, y + 0.5)) set(x, y, colour);
      }
    }
  }
  const RgbPicture& picture() const { return picture_; }

 private:
  RgbPicture picture_;
};

// The colour a fraction t (0 to 1) of the way from one colour to another.
uint32_t blend(uint32_t from, uint32_t to, double t) {
  // Each 8-bit channel is mixed and rounded by itself: halfway from 0x1A2A6C to 0xFDBB2D, red goes
  // from 26 to 253 and gives 139.5, rounded to 140, and the whole is 0x8C734D. With t outside 0 to
  // 1 a channel could leave its 8 bits and spill into the others.
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

// Whether the point lies in the triangle a, b, c. The corners may be given in either turning
// direction, and a point on an edge counts as inside.
bool in_triangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                 double cy) {
  // The cross product of q - p and r - p: its sign tells on which side of the line from p to q the
  // point r lies, and zero means on the line.
  const auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double ab = side(ax, ay, bx, by, x, y), bc = side(bx, by, cx, cy, x, y),
               ca = side(cx, cy, ax, ay, x, y);
  // Inside, the three signs never disagree; only a point outside has one side negative and another
  // positive.
  return !((ab < 0 || bc < 0 || ca < 0) && (ab > 0 || bc > 0 || ca > 0));
}

// A sun rising over the sea.
RgbPicture sunrise() {
  Canvas c(400, 300);
  constexpr uint32_t horizon = 190;
  for (uint32_t y = 0; y < c.height(); ++y) {
    // The sky blends over rows 0 to 189, the sea over the 110 rows from 190 to 299. The unsigned y
    // - horizon is computed only from the horizon down, where it can't wrap.
    const uint32_t colour = y < horizon
                                ? blend(0x1A2A6C, 0xFDBB2D, static_cast<double>(y) / horizon)
                                : blend(0x1F4E79, 0x0B1D33, (y - horizon) / 110.0);
    for (uint32_t x = 0; x < c.width(); ++x) c.set(x, y, colour);
  }
  // A disc of radius 60 centred on the horizon at (200, 190), of which only the upper half is
  // drawn.
  c.fill(0xFFE45C, [](double x, double y) {
    return y < horizon && (x - 200) * (x - 200) + (y - horizon) * (y - horizon) < 60 * 60;
  });
  // The sun's light on the water: short bright strokes below it.
  for (uint32_t row = 0; row < 6; ++row) {
    // The strokes get shorter going down: row 0 is at y = 200 with half = 50 (x from 150 to 249),
    // row 5 at y = 280 with half = 15. Since half is unsigned, more than eight rows would make it
    // wrap.
    const uint32_t y = horizon + 10 + row * 16, half = 50 - row * 7;
    for (uint32_t x = 200 - half; x < 200 + half; ++x) {
      c.set(x, y, 0xFFD27F);
      c.set(x, y + 1, 0xFFD27F);
    }
  }
  return c.picture();
}

// Green hills under a sky with a cloud.
RgbPicture hills() {
  Canvas c(400, 300);
  // Later fills paint over earlier ones, so the order runs from back to front: sky, cloud, far
  // hill, near hill.
  c.fill(0x87CEEB, [](double, double) { return true; });
  c.fill(0xFFFFFF, [](double x, double y) {
    const auto in = [x, y](double cx, double cy, double r) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
    };
    // Three overlapping discs make the cloud; the rectangle fills the gaps between them.
    return in(90, 70, 26) || in(120, 58, 32) || in(152, 72, 24) ||
           (y > 62 && y < 94 && x > 90 && x < 152);
  });
  // y grows downwards, so the ground is where y exceeds the wave. The crest of this hill moves
  // between y = 140 and 200, that of the nearer one between 190 and 240.
  c.fill(0x4CAF50, [](double x, double y) { return y > 170 + 30 * std::sin(x / 60.0); });
  c.fill(0x2E7D32, [](double x, double y) { return y > 215 + 25 * std::sin(x / 45.0 + 2.0); });
  return c.picture();
}

// Draws an icon on white: 0 is the circle, 1 the square, any other number the triangle.
// starter_files pairs these numbers with the file names.
RgbPicture shape_icon(int shape) {
  Canvas c(64, 48);
  c.fill(0xFFFFFF, [](double, double) { return true; });
  switch (shape) {
    case 0:
      c.fill(0xD32F2F, [](double x, double y) {
        return (x - 32) * (x - 32) + (y - 24) * (y - 24) < 18 * 18;
      });
      break;
    case 1:
      // Pixel centres from 14.5 to 49.5 across and 6.5 to 41.5 down pass the test, which makes a
      // square of 36 by 36 pixels.
      c.fill(0x1976D2, [](double x, double y) { return x > 14 && x < 50 && y > 6 && y < 42; });
      break;
    default:
      c.fill(0x388E3C, [](double x, double y) { return in_triangle(x, y, 32, 5, 10, 43, 54, 43); });
      break;
  }
  return c.picture();
}

// The PCX file as a string, since starter files carry their content as strings, binary or not.
std::string pcx(const RgbPicture& picture) {
  const std::vector<uint8_t> bytes = encode_pcx(picture);
  return {bytes.begin(), bytes.end()};
}

// A picture scaled to fit 128 by 96; both starter pictures are 400 by 300, the same 4:3 shape as
// that bound.
std::string icon_of(const RgbPicture& picture) {
  return pcx(scale_picture(picture, fitted_size(picture.width, picture.height, 128, 96)));
}

// The document of the Welcome button: how the description makes the screens. Lines end in
// CR LF, as DOS text files.
std::string welcome_text(const std::string& utf8_name) {
  // The document's bytes are code page 437, as the page shows them.
  const std::string name = text_to_cp437(utf8_name).bytes;
  // The WBS codes and paths quoted in this text repeat those of starter_description and have to
  // change with them.
  const std::string lines[] = {
      "Welcome to your new project.",
      "",
      "This application is built from " + name + ".json, the description of its",
      "screens. Every item of its \"hierarchy\" is a button, and its WBS code",
      "gives its place: \"1\" to \"4\" are the buttons of this first screen,",
      "\"21\" and \"22\" those of the screen that the button \"2\" opens.",
      "",
      "- Pictures opens a group of picture buttons; each of them opens a",
      "  picture page. The pictures are the PCX files of pictures/, the",
      "  icons of their buttons those of icons/.",
      "- Shapes holds icon buttons without a screen of their own: each shows",
      "  its extra text in the status line.",
      "- This text is documents/WELCOME.TXT.",
      "",
      "Change the description or the files, then build again:",
      "",
      "    projectfile build " + name + ".json OUTDIR",
      "",
      "To start from a folder of your own pictures and texts instead:",
      "",
      "    projectfile import FOLDER DESCRIPTION.json",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Builds the description in memory; starter_files turns it into the JSON text.
AuthoredDescription starter_description(const std::string& name) {
  AuthoredDescription d;
  d.comment = "A starter project made by projectfile new. Build it with: projectfile build " +
              name + ".json OUTDIR";
  // Parsing an empty object yields the settings the parser gives a description that names none, so
  // the defaults are not repeated here.
  d.project.settings = parse_description("{}").description.settings;
  d.project.settings.viewable_picture_pages = 1;
  // Adds a button and its comment together, so that the two lists stay in step; "" stands for no
  // comment. `viewable` is the number of the viewable item to open, 0 for a group with a screen of
  // its own, or -1 for a button without a screen.
  const auto item = [&d](const char* wbs, int32_t viewable, const char* label, const char* icon,
                         char key, const char* extra_1, const char* extra_2, const char* comment) {
    HierarchyRecord r;
    r.wbs = wbs;
    r.viewable_number = viewable;
    r.item_name = label;
    r.icon_file = icon;
    r.hot_key = key;
    r.extra_text_1 = extra_1;
    r.extra_text_2 = extra_2;
    d.project.hierarchy.push_back(r);
    d.hierarchy_comments.push_back(comment);
  };
  // Hot keys differ within one screen but may recur on another: W, P, S, A on the first, S, H
  // under "2" and C, S, T under "3".
  item("1", 1, "Welcome", "", 'W', "", "",
       "a document: its screen shows the text of viewable item 1");
  item("2", 0, "Pictures", "icons/SUNRISE.PCC", 'P', "", "",
       "a group with an icon: its screen holds the items 21 and 22");
  item("21", 2, "Sunrise", "", 'S', "", "",
       "a picture button: viewable item 2 gives its icon and the picture of its page");
  item("22", 3, "Hills", "", 'H', "", "", "");
  item("3", 0, "Shapes", "icons/CIRCLE.PCC", 'S', "", "", "");
  item("31", -1, "Circle", "icons/CIRCLE.PCC", 'C', "A round shape", "",
       "an icon button without a screen: it shows its extra text in the status line");
  item("32", -1, "Square", "icons/SQUARE.PCC", 'S', "Four equal sides", "", "");
  item("33", -1, "Triangle", "icons/TRIANGLE.PCC", 'T', "Three sides", "", "");
  item("4", -1, "About", "", 'A', "Made with projectfile new",
       "Change the description, then build again", "a text button without a screen");
  // Numbers the viewable items from 1 in the order of the calls. The items above refer to these
  // numbers, so reordering the calls would make "21" open the wrong picture.
  const auto shown = [&d](const char* path, const char* label, const char* icon, char key) {
    ViewableRecord v;
    v.item_number = static_cast<int32_t>(d.project.viewable_items.size() + 1);
    v.pathname = path;
    v.label = label;
    v.icon_file = icon;
    v.item_name = label;
    v.hot_key = key;
    d.project.viewable_items.push_back(v);
  };
  shown("documents/WELCOME.TXT", "Welcome", "", 'W');
  shown("pictures/SUNRISE.PCX", "Sunrise", "icons/SUNRISE.PCC", 'S');
  shown("pictures/HILLS.PCX", "Hills", "icons/HILLS.PCC", 'H');
  d.viewable_comments = {"a document: any pathname that does not end in .PCX",
                         "a picture: its pathname ends in .PCX"};
  return d;
}

// Whether a folder holds nothing but "." and "..".
bool is_empty_folder(FileSystem& fs, const std::string& path) {
  std::vector<std::string> names;
  std::string why;
  // A folder that can't be listed counts as not empty, so make() refuses it instead of writing
  // into it.
  return fs.list_folder(path, names, why) && names.empty();
}

// The path as a JSON string for messages: quotes and control characters are escaped, other UTF-8
// text stays readable, and invalid bytes are replaced where dump() would otherwise throw.
std::string quoted(const std::string& path) {
  return nlohmann::json(path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The project's name: the folder's own name, or "project" when it has none that can name a
// description (a backslash would read as a folder separator in the project's base name).
std::string project_name(const std::string& dir) {
  std::error_code ec;
  stdfs::path full = stdfs::absolute(dir, ec).lexically_normal();
  // A trailing slash leaves no file name, so the parent is taken: "work/cafe/" gives "cafe". "."
  // becomes the current folder with a trailing slash and so gives that folder's name. The root, or
  // a path that can't be made absolute, ends up with an empty name and falls back to "project".
  if (!full.has_filename()) full = full.parent_path();
  std::string name = full.filename().string();
  if (name.empty() || name == "." || name == ".." || name == "/" ||
      name.find('\\') != std::string::npos) {
    return "project";
  }
  return name;
}

// Where the page may go: beside DIR, DIR's name and "-page".
std::string suggested_outdir(const std::string& dir, const std::string& name) {
  stdfs::path given = stdfs::path(dir).lexically_normal();
  if (!given.has_filename()) given = given.parent_path();
  // For "." the parent path is empty, and the page would land inside DIR. Going through ".." puts
  // it beside: "." with the name "cafe" gives "../cafe-page", while "work/cafe" takes the plain
  // way to "work/cafe-page".
  if (given.filename() == "." || given.filename() == ".." || given.empty()) {
    return (given / ".." / (name + "-page")).lexically_normal().string();
  }
  return (given.parent_path() / (name + "-page")).string();
}

// Checks DIR, writes the project and reports. A DIR that can't be used returns kUsage through
// `refuse`, a step that goes wrong returns kBadData through `failed`.
int make(FileSystem& fs, const std::string& dir, std::ostream& out, std::ostream& err) {
  const auto refuse = [&err](const std::string& message) {
    err << "projectfile: new: " << message << "\n";
    err.flush();
    return projectfile_exit::kUsage;
  };
  const auto failed = [&err](const std::string& message) {
    err << "projectfile: new: " << message << "\n";
    err.flush();
    return projectfile_exit::kBadData;
  };
  if (dir.empty()) return refuse("DIR is empty");
  bool made_dir = false;
  std::string why;
  // The first look follows a link, the second does not: a name that is nothing by the first and
  // something by the second is a link leading nowhere. Only when both find nothing is the folder
  // created.
  if (const Standing at = fs.standing(dir, true); at != Standing::kNothing) {
    if (at != Standing::kFolder) return refuse(quoted(dir) + " is there and is not a folder");
    if (!is_empty_folder(fs, dir)) {
      return refuse(quoted(dir) + " is not empty; new makes a project in a new or empty folder");
    }
  } else if (fs.standing(dir) != Standing::kNothing) {
    return refuse(quoted(dir) + " is a link that leads to no folder");
  } else if (!fs.make_folder(dir, why)) {
    return failed("can't create " + quoted(dir) + ": " + why);
  } else {
    made_dir = true;
  }

  const std::string name = project_name(dir);
  int status = projectfile_exit::kDone;
  {
    // The block ends the life of `output` before DIR itself may be removed below.
    OutputFolders output(fs, dir);
    std::string error;
    // Each step runs only if all before it succeeded, so `error` keeps the message of the first
    // failure.
    bool ok = output.begin(error) && output.make_folder("pictures", error) &&
              output.make_folder("icons", error) && output.make_folder("documents", error);
    for (const StarterFile& f : starter_files(name)) {
      ok = ok && output.write_file(f.path, f.bytes, error);
    }
    // The signal is checked just before the files are put in place. The names are the top-level
    // entries that starter_files yields, so a new folder there must be added here too.
    ok = ok && BuildInterrupts::pending() == 0 &&
         output.put_in_place({"pictures", "icons", "documents", name + ".json"}, false, error);
    // An empty error means that no step gave a message, as when a signal stopped the work; then
    // nothing is printed and the caller deals with the signal.
    if (!ok) status = error.empty() ? projectfile_exit::kBadData : failed(error);
  }
  if (status != projectfile_exit::kDone) {
    // Only a folder made by this run is removed; an empty one that was already there stays.
    if (made_dir) fs.remove_folder(dir);
    return status;
  }
  const std::string description = (stdfs::path(dir) / (name + ".json")).string();
  out << "Made the project " << description
      << ", with its pictures, icons and document in pictures/, icons/ and documents/\n"
      << "Build it with: projectfile build " << description << " " << suggested_outdir(dir, name)
      << "\n";
  out.flush();
  return projectfile_exit::kDone;
}

// Prints the message with a pointer to --help and returns kUsage, so that a caller can return the
// result directly.
int command_line_error(std::ostream& err, const std::string& message) {
  err << "projectfile: " << message << "\n"
      << "Try 'projectfile --help' for more information.\n";
  err.flush();
  return projectfile_exit::kUsage;
}

}  // namespace

// The whole project as paths relative to its folder, with their content. Nothing touches the disk
// here. Each picture is drawn once and used twice, in full and scaled down as its icon.
std::vector<StarterFile> starter_files(const std::string& name) {
  const RgbPicture sun = sunrise(), hill = hills();
  return {
      {"pictures/SUNRISE.PCX", pcx(sun)},
      {"pictures/HILLS.PCX", pcx(hill)},
      {"icons/SUNRISE.PCC", icon_of(sun)},
      {"icons/HILLS.PCC", icon_of(hill)},
      {"icons/CIRCLE.PCC", pcx(shape_icon(0))},
      {"icons/SQUARE.PCC", pcx(shape_icon(1))},
      {"icons/TRIANGLE.PCC", pcx(shape_icon(2))},
      {"documents/WELCOME.TXT", welcome_text(name)},
      {name + ".json", write_authored_description(starter_description(name))},
  };
}

int run_new_command(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                    std::ostream& err) {
  std::vector<std::string> operands;
  bool options_end = false;
  // args[0] is skipped. The first "--" ends the options, so that "-- -x" names a folder "-x"; a
  // lone "-" is an operand as well.
  for (size_t i = 1; i < args.size(); ++i) {
    if (!options_end && args[i] == "--") {
      options_end = true;
    } else if (!options_end && args[i].size() > 1 && args[i][0] == '-') {
      return command_line_error(err, "unknown option '" + args[i] + "'");
    } else {
      operands.push_back(args[i]);
    }
  }
  // An empty DIR still counts as one operand; make() refuses it.
  if (operands.size() != 1) return command_line_error(err, "new needs DIR");
  return make_starter_project(fs, operands[0], out, err);
}

int make_starter_project(FileSystem& fs, const std::string& dir, std::ostream& out,
                         std::ostream& err) {
  const BuildInterrupts interrupts;
  const int status = make(fs, dir, out, err);
  // A failure with a signal pending ends the program by that signal, after make() has cleaned up.
  // If the project was completed first, its success is returned even though a signal is pending.
  if (status != projectfile_exit::kDone && BuildInterrupts::pending() != 0) {
    BuildInterrupts::end_by(BuildInterrupts::pending());
  }
  return status;
}

}  // namespace qz::projectfile
