/*
 * Runs set_up_generation on a SetupProject and compares what it leaves behind. A test changes the
 * project's files or the display script first, then goes through run_setup, which turns a
 * ProgramExit into its status. After that it checks the printed text, the recorded file and
 * display calls, and the GenerationState. The recorded calls are compared as whole lists, so
 * moving a step of the set-up fails tests here even when the resulting state stays the same.
 */
#include "generator/setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_exit.h"
#include "generator/testing/setup_project.h"

namespace qz {
namespace {

using testing::marker_line;
using testing::settings_bytes;
using testing::SetupProject;
using Lines = std::vector<std::string>;

// Runs the set-up; the status it ends with, or -1 when it returns.
int run_setup(SetupProject& p) {
  // -1 cannot be mistaken for a status of the set-up, which ends with 1, 2 or 10 in these tests.
  // Any other exception passes through and fails the test.
  try {
    set_up_generation(p.ctx);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return -1;
}

// The fatal pause's prompt as raw characters: three blanks, then two backspaces that step back
// over two of them. The tests append it to the message, so a stop without the pause is told apart
// by its missing prompt.
const char kPrompt[] = "Press any key to continue:   \b\b";

// The first two calls come from starting the display and setting mode 0, "23" is the depth query,
// and the last three belong to the progress window. The depth factor here is 1, which gives the
// 4480 bytes.
TEST(GenerationSetup, InteractiveRunCallsTheDisplayServiceInOrder) {
  SetupProject p;
  EXPECT_EQ(run_setup(p), -1);
  EXPECT_EQ(p.calls(), (Lines{"07", "03 AL=0", "23", "2E size=4480", "20 BH=1 BL=1 CX=38 DX=6",
                              "47 BH=4 BL=11 DH=0 text=Generating Application: ..."}));
  EXPECT_EQ(p.out.str(), "");
  EXPECT_EQ(p.state().progress.save_buffer_size, 4480u);
  EXPECT_NE(p.state().progress.save_buffer, nullptr);
}

// A spawned run leaves out the start, the mode and the window, but still needs the query: the
// depth factor goes into the geometry in both kinds of run.
TEST(GenerationSetup, SpawnedRunOnlyQueriesTheDisplay) {
  SetupProject p(true);
  EXPECT_EQ(run_setup(p), -1);
  EXPECT_EQ(p.calls(), Lines{"23"});
  EXPECT_EQ(p.state().progress.save_buffer, nullptr);
}

// The main output is opened with replace, so the earlier P.qzs must still hold its old text when
// the set-up returns. The fragments come from the program directory, the other files from the
// project, and the settings file is read last.
TEST(GenerationSetup, OpensTheProjectFilesInOrderAndKeepsThemOpen) {
  SetupProject p;
  p.fs.files["P.qzs"] = "an earlier run's output";
  EXPECT_EQ(run_setup(p), -1);
  EXPECT_EQ(p.fs.calls,
            (Lines{"open_read P.qzv", "open_read P.qzh", "open_read P.qze", "replace P.qzs",
                   "open_read prog/qzproto.f02", "open_read prog/qzproto.f18", "open_read P.qzg"}));
  const OpenFiles& f = p.state().files;
  EXPECT_NE(f.viewable_file, nullptr);
  EXPECT_NE(f.hierarchy_file, nullptr);
  EXPECT_NE(f.index_file, nullptr);
  EXPECT_NE(p.state().output.main_output, nullptr);
  EXPECT_EQ(p.state().output.main_output_name, "P.qzs");
  EXPECT_EQ(p.fs.files["P.qzs"], "an earlier run's output")
      << "an existing main output file is replaced only at the end of the run";
  EXPECT_EQ(p.state().run.program_directory, "prog/") << "left as it was";
}

// The expected calls end at the missing file, which shows that nothing is opened after a failure.
// P.qzg fails last, when the main output has been created and both fragments are scanned. Both
// kinds of run print the same message and neither adds the pause prompt.
TEST(GenerationSetup, ProjectFileThatCannotBeOpenedStopsWithStatus10) {
  struct Case {
    const char* missing;
    Lines calls;
  };
  const Case cases[] = {
      {"P.qzv", {"open_read P.qzv"}},
      {"P.qzh", {"open_read P.qzv", "open_read P.qzh"}},
      {"P.qze", {"open_read P.qzv", "open_read P.qzh", "open_read P.qze"}},
      {"P.qzg",
       {"open_read P.qzv", "open_read P.qzh", "open_read P.qze", "replace P.qzs",
        "open_read prog/qzproto.f02", "open_read prog/qzproto.f18", "open_read P.qzg"}},
  };
  for (const Case& c : cases) {
    for (bool spawned : {false, true}) {
      SetupProject p(spawned);
      p.fs.files.erase(c.missing);
      EXPECT_EQ(run_setup(p), 10) << c.missing;
      EXPECT_EQ(p.out.str(), std::string("Can't open ") + c.missing + "\n\n") << c.missing;
      EXPECT_EQ(p.fs.calls, c.calls) << c.missing;
    }
  }
  // The settings file is opened after the display query; the progress window never comes.
  SetupProject p;
  p.fs.files.erase("P.qzg");
  run_setup(p);
  EXPECT_EQ(p.calls(), (Lines{"07", "03 AL=0", "23"}));
}

// The markers are scanned before the depth query, so "23" is missing from all four lists. An
// interactive run has the display started already and ends with the extra "09 status=1"; a spawned
// run records just "02".
TEST(GenerationSetup, MissingFragmentEntersTheFatalPause) {
  struct Case {
    const char* fragment;
    bool spawned;
    Lines calls;
    int status;
  };
  const Case cases[] = {
      {"qzproto.f02", false, {"07", "03 AL=0", "02", "09 status=1"}, 1},
      {"qzproto.f18", false, {"07", "03 AL=0", "02", "09 status=1"}, 1},
      {"qzproto.f02", true, {"02"}, 1},
      {"qzproto.f18", true, {"02"}, 1},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.fragment) + (c.spawned ? " spawned" : " interactive");
    SetupProject p(c.spawned);
    // The file is held under its directory, but the message names the bare fragment.
    p.fs.files.erase(std::string("prog/") + c.fragment);
    EXPECT_EQ(run_setup(p), c.status) << name;
    EXPECT_EQ(p.out.str(),
              std::string("Error has occurred trying to open ") + c.fragment + "\n\n" + kPrompt)
        << name;
    EXPECT_EQ(p.calls(), c.calls) << name;
  }
}

// The screen is 80 columns wide and 2.0 units across, so a marker number n gives the limit 2.0 - n
// * 2 / 80: 10 gives 1.75, 20 gives 1.5, 40 gives 1.0 and 80 gives 0. The number from f02 sets the
// bottom band, the one from f18 the viewable band.
TEST(GenerationSetup, MarkerNumbersGiveTheBandLimits) {
  struct Case {
    const char* name;
    std::string f02, f18;
    float bottom_limit, viewable_limit;
  };
  // None of these lines may count as the marker: the second has a quoted number but the wrong
  // start, and the third is one blank short before the comma and has no quotes.
  const std::string skipped = "1   a line\r\n0 \"99\"\r\n10        ,x not quite\r\n\r\n";
  const Case cases[] = {
      {"numbers 10 and 20", marker_line("10"), marker_line("20"), 1.75f, 1.5f},
      {"after skipped lines", skipped + marker_line("10"), skipped + skipped + marker_line("40"),
       1.75f, 1.0f},
      {"lines after the marker are not read", marker_line("10") + "10         ,x \"0\"\r\n",
       marker_line("20") + "\xff\xff no line end", 1.75f, 1.5f},
      {"0 is the right screen edge", marker_line("0"), marker_line("000"), 2.0f, 2.0f},
      {"text_columns gives 0", marker_line("80"), marker_line("080"), 0.0f, 0.0f},
      {"LF line ends", "x\n10         ,x \"10\"\n", "10         ,x\"20\"", 1.75f, 1.5f},
  };
  for (const Case& c : cases) {
    SetupProject p(true);
    p.fs.files["prog/qzproto.f02"] = c.f02;
    p.fs.files["prog/qzproto.f18"] = c.f18;
    EXPECT_EQ(run_setup(p), -1) << c.name << ": " << p.out.str();
    EXPECT_EQ(p.state().setup.geometry.bottom_band_right_limit, c.bottom_limit) << c.name;
    EXPECT_EQ(p.state().setup.geometry.viewable_band_right_limit, c.viewable_limit) << c.name;
  }
}

// Each text misses the marker form in one way, from an empty file to a capital X. f02 keeps its
// good marker, so the message must name f18.
TEST(GenerationSetup, FragmentWithoutAUsableMarkerLineEntersTheFatalPause) {
  const char* const f18_texts[] = {
      "",
      "1   no marker here\r\n",
      "10         ,x no quotes\r\n",
      "10         ,x \"12 one quote\r\n",
      "10         ,x \"\" empty\r\n",
      "10         ,x \"1a\" not a digit\r\n",
      "10         ,x \" 12\" blank\r\n",
      "10         ,X \"12\" capital X\r\n",
  };
  for (const char* text : f18_texts) {
    SetupProject p;
    p.fs.files["prog/qzproto.f18"] = text;
    EXPECT_EQ(run_setup(p), 1) << text;
    EXPECT_EQ(p.out.str(), std::string("No marker line found in qzproto.f18\n\n") + kPrompt)
        << text;
    EXPECT_EQ(p.calls(), (Lines{"07", "03 AL=0", "02", "09 status=1"})) << text;
  }
}

// A text row is 8 pixels high, so 350 pixels give 350 / 8 = 43.75: 43 rows and a fraction of 0.75.
// The column c is the middle of a band three half-rows to either side. It lies 0.5 above the whole
// row count for the fraction 0.75 (42.5) and 1.5 above it for 0 and 0.5 (58.5 and 23.5), scaled to
// a height of 2.
TEST(GenerationSetup, WorkedGeometryValues) {
  struct Case {
    const char* name;
    int16_t width, height;
    int16_t columns, rows;
    float fraction;
    double c;
  };
  const Case cases[] = {
      {"640 x 480", 640, 480, 80, 60, 0.0f, 58.5 / 60 * 2},
      {"640 x 350", 640, 350, 80, 43, 0.75f, 42.5 / 43.75 * 2},
      {"half a row left over uses the last but one row", 640, 204, 80, 25, 0.5f, 23.5 / 25.5 * 2},
      {"smallest screen", 8, 8, 1, 1, 0.0f, -0.5 / 1 * 2},
  };
  for (const Case& c : cases) {
    SetupProject p(true);
    p.fs.files["P.qzg"] = settings_bytes(c.width, c.height);
    ASSERT_EQ(run_setup(p), -1) << c.name;
    const Geometry& g = p.state().setup.geometry;
    EXPECT_EQ(g.text_columns, c.columns) << c.name;
    EXPECT_EQ(g.text_rows, c.rows) << c.name;
    EXPECT_EQ(g.text_rows_fraction, c.fraction) << c.name;
    // The sums stay in double and are rounded to float once at the end, because EXPECT_EQ compares
    // the floats exactly.
    const double rows = c.rows + static_cast<double>(c.fraction);
    EXPECT_EQ(g.bottom_band_top, static_cast<float>(c.c - 3.0 / rows / 2.0)) << c.name;
    EXPECT_EQ(g.item_area_bottom, static_cast<float>(c.c + 3.0 / rows / 2.0)) << c.name;
    EXPECT_EQ(g.display_depth_factor, 1) << c.name;
    EXPECT_EQ(g.viewable_top, 1.56f) << c.name;
    EXPECT_EQ(g.full_width, 2.0f) << c.name;
  }
  // The worked figures as the text gives them.
  SetupProject p(true);
  // The default project is 640 x 480: c = 58.5 / 60 * 2 = 1.95, and 1.5 / 60 = 0.025 to either
  // side gives 1.925 and 1.975.
  ASSERT_EQ(run_setup(p), -1);
  EXPECT_FLOAT_EQ(p.state().setup.geometry.bottom_band_top, 1.925f);
  EXPECT_FLOAT_EQ(p.state().setup.geometry.item_area_bottom, 1.975f);
  EXPECT_EQ(p.state().setup.geometry.bottom_band_right_limit, 1.75f);
}

// The counters are given other values beforehand, so that zeros left from construction cannot pass
// for the set-up's work.
TEST(GenerationSetup, SetsTheCountersGenerationStartsFrom) {
  SetupProject p(true);
  GenerationState& s = p.state();
  s.counters.group_page = 3;
  s.counters.screen_number = 9;
  s.output.main_lines_written = 7;
  s.output.missing_icon_count = 2;
  ASSERT_EQ(run_setup(p), -1);
  EXPECT_EQ(s.counters.group_page, 0);
  EXPECT_EQ(s.counters.screen_number, 1);
  EXPECT_EQ(s.output.main_lines_written, 0u);
  EXPECT_EQ(s.output.missing_icon_count, 0u);
}

// A negative gap checks that the sign survives, and colour[5] is the last of the six. The text
// after the record must not change anything; 800 x 600 pixels give 100 columns and 75 rows.
TEST(GenerationSetup, SettingsRecordReadField) {
  SetupProject p(true);
  Settings s;
  s.column_gap_tenths = -3;
  s.colour[5] = 15;
  s.viewable_picture_pages = 1;
  s.screen_width_px = 800;
  s.screen_height_px = 600;
  s.row_gap_tenths = 12;
  std::string bytes(settings_layout::kSize, '\0');
  encode_settings(s, reinterpret_cast<uint8_t*>(bytes.data()));
  p.fs.files["P.qzg"] = bytes + "more bytes are not read";
  ASSERT_EQ(run_setup(p), -1);
  const Settings& got = p.state().setup.settings;
  EXPECT_EQ(got.column_gap_tenths, -3);
  EXPECT_EQ(got.colour[5], 15);
  EXPECT_EQ(got.viewable_picture_pages, 1);
  EXPECT_EQ(got.row_gap_tenths, 12);
  EXPECT_EQ(p.state().setup.geometry.text_columns, 100);
  EXPECT_EQ(p.state().setup.geometry.text_rows, 75);
}

// The low byte comes first, so a cut inside a number leaves its low half: 11 bytes give width 0x80
// = 128, and 13 bytes give height 0xE0 = 224, which is 28 rows. 13 bytes are therefore the
// shortest file that passes; at 11 and 12 bytes the height is still 0.
TEST(GenerationSetup, SettingsFileCutAtEveryLength) {
  const std::string whole = settings_bytes(640, 480);
  for (size_t k = 0; k < whole.size(); ++k) {
    const std::string name = "settings cut to " + std::to_string(k) + " bytes";
    SetupProject p(true);
    p.fs.files["P.qzg"] = whole.substr(0, k);
    const int status = run_setup(p);
    // The bytes the file lacks are 0: width 640 = 80 02, height 480 = E0 01.
    const int width = k >= 12 ? 640 : k == 11 ? 128 : 0;
    const int height = k >= 14 ? 480 : k == 13 ? 224 : 0;
    if (width >= 8 && height >= 8) {
      EXPECT_EQ(status, -1) << name;
      EXPECT_EQ(p.state().setup.geometry.text_rows, height / 8) << name;
    } else {
      EXPECT_EQ(status, 2) << name;
      EXPECT_EQ(p.out.str(), "Screen size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " in P.qzg is too small\n\n")
          << name;
    }
  }
}

// The sizes are signed, so a negative width is refused by the same comparison. The check follows
// the depth query and ends the run without the fatal pause: no prompt and no "02" call.
TEST(GenerationSetup, ScreenUnderEightPixelsStopsWithStatus2) {
  struct Case {
    int16_t width, height;
    const char* message;
  };
  const Case cases[] = {
      {7, 480, "Screen size 7x480 in P.qzg is too small\n\n"},
      {640, 7, "Screen size 640x7 in P.qzg is too small\n\n"},
      {0, 0, "Screen size 0x0 in P.qzg is too small\n\n"},
      {-640, 480, "Screen size -640x480 in P.qzg is too small\n\n"},
  };
  for (const Case& c : cases) {
    for (bool spawned : {false, true}) {
      SetupProject p(spawned);
      p.fs.files["P.qzg"] = settings_bytes(c.width, c.height);
      EXPECT_EQ(run_setup(p), 2) << c.message;
      EXPECT_EQ(p.out.str(), c.message);
      EXPECT_EQ(p.calls(), spawned ? Lines{"23"} : (Lines{"07", "03 AL=0", "23"})) << c.message;
    }
  }
}

// As an int16_t, 0xFFFF is -1, and a negative buffer size is handled like a failed allocation. The
// stop comes before the window's first call.
TEST(GenerationSetup, SaveBufferThatCannotBeAllocatedStopsWithStatus1) {
  SetupProject p;
  p.display.script.info.depth_factor = 0xFFFF;  // a depth factor of -1
  EXPECT_EQ(run_setup(p), 1);
  EXPECT_EQ(p.out.str(), "Not enough memory\n\n");
  EXPECT_EQ(p.calls(), (Lines{"07", "03 AL=0", "23"}));
}

// The size grows with the depth factor: 3 * 4480 = 13440. Index 3 is the call right after "07",
// "03 AL=0" and "23".
TEST(GenerationSetup, DepthFactorSizesTheSaveBuffer) {
  SetupProject p;
  p.display.script.info.depth_factor = 3;
  ASSERT_EQ(run_setup(p), -1);
  EXPECT_EQ(p.state().setup.geometry.display_depth_factor, 3);
  EXPECT_EQ(p.calls()[3], "2E size=13440");
}

}  // namespace
}  // namespace qz
