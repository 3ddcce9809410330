/*
 * Runs short fragments through the expander over real files in a temporary directory and compares
 * the main output file with the text expected. In the table-driven test, a case's setup writes
 * into the run's state and screen through Scene, then its fragment is written, expanded and read
 * back. The other tests either call code_value and the lookup groups directly, to see the changed
 * line or which group holds a code, or check that expansion leaves the item's fields alone. The
 * order is fixed: set the state, write the fragment, expand, and read the output last, because
 * reading closes the file.
 */
#include "generator/substitution_codes.h"

#include <gtest/gtest.h>

#include <functional>

#include "generator/fragment_expander.h"
#include "generator/testing/fragment_test_run.h"

namespace qz {
namespace {

using fragment_testing::FragmentRun;
using fragment_testing::set_screen;

// What a code case sets: the run's state and the screen the fragment is expanded on.
struct Scene {
  // The run's whole state; item, settings and counters below are references into this same object,
  // so a write by either route is seen by the expansion.
  GenerationState& state;
  ScreenPlan& plan;
  // The plan's own grid, not a copy: s.grid.row_height and s.plan.grid.row_height are one value.
  PlanGrid& grid;
  SlotCursor& cursor;
  ScreenDocument& document;
  ItemState& item;
  Settings& settings;
  ScreenCounters& counters;
};

// One row of the table test. Setup, fragment and expected output are independent of other rows,
// since each row gets a fresh run.
struct CodeCase {
  const char* name;
  // A std::function and not a plain function pointer, because with() and column_width() return
  // lambdas that capture values.
  std::function<void(Scene&)> setup;
  // Column 1 is the directive, column 2 the code, column 3 a suffix written after the value, and
  // column 4 a character to double; the text starts at column 5. So "1K;\x" with the value C:\two
  // gives xC:\\two; with the suffix last. As a C string it cannot hold a byte 0.
  const char* fragment;  // the lines of qzproto.f01
  const char* expected;  // the main output file, CR LF shown as LF
};

// Leaves the run as FragmentRun builds it: a 640 x 480 screen, screen number 1 and an item without
// names, texts or hot keys.
void none(Scene&) {}

// The grid of the row metrics' example: a 640 x 480 screen, one row of items 0.29375 wide
// and 0.05 high.
void grid(Scene& s) {
  // Measured from the left edge, while the codes write positions from the screen's centre: slot 0
  // comes out as 0.275 - 1 = -0.7250.
  s.grid.metrics.grid_left = 0.275f;
  // The nearest single lies just below 0.29375, which is why code "'" is expected to write 0.2937
  // and not 0.2938.
  s.grid.column_width = 0.29375f;
  // Width and gap add up to a step of 0.55 per slot, so slot 2 starts at 0.275 + 2 x 0.55 - 1 =
  // 0.3750.
  s.grid.metrics.column_gap = 0.25625f;
  // Measured down from the top edge, where the written position is 1. Code ")" gives the bottom of
  // row 0: 1 - 0.991667 - 0.05 = -0.0417.
  s.grid.metrics.grid_top = 0.991667f;
  // With the row height of 0.05 this makes a step of exactly 1.0, so row 1 lies at -1.0417.
  s.grid.metrics.row_gap = 0.95f;
  // Differs on purpose from the row_heights entries, so a mix-up of the two changes the output.
  // Codes "\"" and ")" follow the 0.05 of the table, while "<" follows this one: -0.0417 + 0.08 =
  // 0.0383 with no icon measured, and -0.0117 once an icon 0.05 high is taken off.
  s.grid.row_height = 0.08f;
  s.grid.row_heights[0] = 0.05f;
  s.grid.row_heights[1] = 0.05f;
}

// A hierarchy item named INTRO without a picture: a text button 0.16875 by 0.05 on 640 x 480.
void intro(Scene& s) {
  // The grid comes first because code ";" also writes the slot's horizontal position, which needs
  // the grid's left edge and step.
  grid(s);
  s.item.hierarchy.item_name = "INTRO";
}

// Chains two setups, a before b, so b can override what a set. Both are captured by value: the
// parameters are gone by the time the table's entry is called, and references to them would
// dangle.
std::function<void(Scene&)> with(std::function<void(Scene&)> a, std::function<void(Scene&)> b) {
  return [a, b](Scene& s) {
    a(s);
    b(s);
  };
}

// Replaces the 640 x 480 geometry of the run. 350 pixels make 43 text rows and a fraction of 0.75;
// being above 0.5, it selects the other formula in set_screen: 42.5 / 43.75 x 2 + 0.0343 = 1.9771,
// hence -0.9771 for code "4" instead of -0.9750.
void screen_640x350(Scene& s) { set_screen(s.state, 640, 350); }

// Every geometry code once, each on its own line.
constexpr const char* kGeometryLines =
    "1*  *\n1+  +\n1,  ,\n1-  -\n14  4\n15  5\n16  6\n17  7\n18  8\n19  9\n1:  :\n1/  /\n";

// A layout value written by code "'": the column width.
std::function<void(Scene&)> column_width(float w) {
  return [w](Scene& s) { s.grid.column_width = w; };
}

// Lines of one fragment share an expansion, so their order matters: "=", ">" and "<" use the icon
// of an earlier ";" line and see zero sizes without one. Reals have four decimals, but very small
// ones get more: 0.000003 is written as 0.00000.
const CodeCase kCodeCases[] = {
    // Reals as written, through the column width.
    {"real 0.5", column_width(0.5f), "1'  ", "0.5000\n"},
    {"real 12.34567", column_width(12.34567f), "1'  ", "12.3457\n"},
    {"real 100", column_width(100.0f), "1'  ", "100.0000\n"},
    {"real 0.00006", column_width(0.00006f), "1'  ", "0.0001\n"},
    {"real -0.00003", column_width(-0.00003f), "1'  ", "-0.0000\n"},
    {"real 0.000003", column_width(0.000003f), "1'  ", "0.00000\n"},
    {"real 0.00000006", column_width(0.00000006f), "1'  ", "0.0000000\n"},
    {"real 0", column_width(0.0f), "1'  ", "0.0000\n"},
    {"real single 0.03125", column_width(0.03125f), "1'  ", "0.0313\n"},

    // Counters and screen names.
    {"! screen number", [](Scene& s) { s.counters.screen_number = 3; }, "1!  s", "s3\n"},
    {"# current row", [](Scene& s) { s.cursor.row = 2; }, "1#  r", "r2\n"},
    {"$ current column", [](Scene& s) { s.cursor.column = -1; }, "1$  c", "c-1\n"},
    {"% row count", [](Scene& s) { s.grid.metrics.row_count = 4; }, "1%  n", "n4\n"},
    {"& items per row", [](Scene& s) { s.grid.metrics.items_per_row = 6; }, "1&  n", "n6\n"},
    {"@ screen name", [](Scene& s) { s.plan.screen_name = "PNL_AB"; }, "1@  ", "PNL_AB\n"},
    {"2 next page", [](Scene& s) { s.plan.screen_name = "PNL_AB"; }, "12  ", "PNM_AB\n"},
    {"3 next page in lower case", [](Scene& s) { s.plan.screen_name = "PNL_AB"; }, "13  ",
     "pnm_AB\n"},
    {"2 on the top-level name", [](Scene& s) { s.plan.screen_name = "start_up"; }, "12  ",
     "stbrt_up\n"},
    {"3 on the top-level name adds 32 to any character",
     [](Scene& s) { s.plan.screen_name = "start_up"; }, "13  ", "\x93\x94\x82rt_up\n"},
    // A page counter come round to byte 0: the name is a C string that ends there.
    {"@ name whose page byte is 0",
     [](Scene& s) { s.plan.screen_name = std::string("PN\0_AB", 6); }, "1@  ", "PN\n"},
    {"2 name whose next page byte is 0",
     [](Scene& s) { s.plan.screen_name = std::string("st\xFFrt_up", 8); }, "12  ", "st\n"},
    {"2 name whose page byte is 0: the next page's name is whole",
     [](Scene& s) { s.plan.screen_name = std::string("PN\0_AB", 6); }, "12  ", "PN\x01_AB\n"},
    {"3 name whose next page byte is 0 gets 32 added first",
     [](Scene& s) { s.plan.screen_name = std::string("PN\xFF_AB", 6); }, "13  ", "pn _AB\n"},

    // Layout of the current screen.
    {"\" row height of the current row", with(grid, [](Scene& s) { s.cursor.row = 1; }), "1\"  ",
     "0.0500\n"},
    {"\" past the row table", with(grid, [](Scene& s) { s.cursor.row = 25; }), "1\"  ", "0.0000\n"},
    {"' column width as stored", grid, "1'  ", "0.2937\n"},
    {"( slot 0", grid, "1(  ", "-0.7250\n"},
    {"( slot 2", with(grid, [](Scene& s) { s.cursor.column = 2; }), "1(  ", "0.3750\n"},
    {"( slot -1 stays at the grid's left", with(grid, [](Scene& s) { s.cursor.column = -1; }),
     "1(  ", "-0.7250\n"},
    {"( slot 2 stores the running sum in single precision",
     [](Scene& s) {
       // Exact arithmetic would give 1.0341000557 + 2 x 0.3647749722 - 1 = 0.7636500001, which
       // rounds to 0.7637. Rounding the sum to single precision at each step brings it just under
       // the half, so 0.7636 is expected.
       s.grid.metrics.grid_left = 1.03410005569458f;
       s.grid.column_width = 0.2925075888633728f;
       s.grid.metrics.column_gap = 0.07226738333702087f;
       s.cursor.column = 2;
     },
     "1(  ", "0.7636\n"},
    {") row 0", grid, "1)  ", "-0.0417\n"},
    {") row 1", with(grid, [](Scene& s) { s.cursor.row = 1; }), "1)  ", "-1.0417\n"},
    {"; slot 0", intro, "1;  ", "-0.7250\n"},
    {"; slot 2", with(intro, [](Scene& s) { s.cursor.column = 2; }), "1;  ", "0.3750\n"},
    {"; then = > <", intro, "1;  x=\n1=  h=\n1>  w=\n1<  y=\n",
     "x=-0.7250\nh=0.0500\nw=0.1688\ny=-0.0117\n"},
    {"= > < before any ;", intro, "1=  h=\n1>  w=\n1<  y=\n", "h=0.0000\nw=0.0000\ny=0.0383\n"},

    // Screen geometry on the screens of the examples.
    {"geometry on 640 x 480", none, kGeometryLines,
     "*-0.5600\n+1.5600\n,-1.0005\n-2.0000\n4-0.9750\n50.9625\n6-0.5433\n70.9000\n80.0333\n"
     "90.0250\n:-0.5767\n/0.0500\n"},
    {"geometry on 640 x 350", screen_640x350, kGeometryLines,
     "*-0.5600\n+1.5600\n,-1.0005\n-2.0000\n4-0.9771\n50.9625\n6-0.5371\n70.8629\n80.0457\n"
     "90.0250\n:-0.5829\n/0.0686\n"},

    // Numbers written in the line.
    {". with 12", none, "1.  x = \"12\" rest", "x = 0.3125\n"},
    {"0 with 12", none, "10  x = \"12\" rest", "x = 0.7000\n"},
    {". without a quote: nothing cut, number 0", none, "1.  x = 12", "x = 120.0125\n"},
    {"0 without a quote", none, "10  x = 12", "x = 121.0000\n"},
    {". with one quote reads to the end", none, "1.  x = \"12", "x = 0.3125\n"},
    {". characters are not tested for digits", none, "1.  x = \"1a\"", "x = 1.4875\n"},
    {". a quote in the control columns is the suffix", none, "1.\" x=\"12\"", "x=0.3125\"\n"},

    // The current item's hierarchy record.
    {"A wbs", [](Scene& s) { s.item.hierarchy.wbs = "ABC"; }, "1A  ", "ABC\n"},
    {"B viewable number", [](Scene& s) { s.item.hierarchy.viewable_number = -1; }, "1B  ", "-1\n"},
    {"C item name", [](Scene& s) { s.item.hierarchy.item_name = "Intro"; }, "1C  ", "Intro\n"},
    {"D LOGO", [](Scene& s) { s.item.hierarchy.icon_file = "LOGO"; }, "1D  ", "LOGO.PCC\n"},
    {"D logo", [](Scene& s) { s.item.hierarchy.icon_file = "logo"; }, "1D  ", "logo.pcc\n"},
    {"D A.B", [](Scene& s) { s.item.hierarchy.icon_file = "A.B"; }, "1D  ", "A.B\n"},
    {"D PIC.D\\logo", [](Scene& s) { s.item.hierarchy.icon_file = "PIC.D\\logo"; }, "1D  ",
     "PIC.D\\logo.pcc\n"},
    {"D LOGO1", [](Scene& s) { s.item.hierarchy.icon_file = "LOGO1"; }, "1D  ", "LOGO1.pcc\n"},
    {"D empty appends nothing", none, "1D  x", "x\n"},
    {"D doubled with the line's own text",
     [](Scene& s) { s.item.hierarchy.icon_file = "D:\\PICS\\A"; },
     "1D \\p\\q=", "p\\\\q=D:\\\\PICS\\\\A.PCC\n"},
    {"E hot key", [](Scene& s) { s.item.hierarchy.hot_key = 'x'; }, "1E  k=", "k=x\n"},
    {"E without hot key drops the line", none, "1E  k=\n1   end", "end\n"},
    {"F rect_x1 160", [](Scene& s) { s.item.hierarchy.rect_x1 = 160; }, "1F  ", "-0.5000\n"},
    {"G rect_y1 0", none, "1G  ", "1.0000\n"},
    {"H rect_x2 639", [](Scene& s) { s.item.hierarchy.rect_x2 = 639; }, "1H  ", "0.9969\n"},
    {"I rect_y2 479", [](Scene& s) { s.item.hierarchy.rect_y2 = 479; }, "1I  ", "-0.9958\n"},
    {"J extra text 1", [](Scene& s) { s.item.hierarchy.extra_text_1 = "one"; }, "1J  ", "one\n"},
    {"K extra text 2", [](Scene& s) { s.item.hierarchy.extra_text_2 = "C:\\two"; }, "1K;\\x",
     "xC:\\\\two;\n"},
    {"K empty rewrites the line", none, "1K;\\ any text \\", "                   ,\n"},
    {"L difference in 16-bit arithmetic",
     [](Scene& s) {
       // The difference of 60000 does not fit in 16 bits and wraps to -5536; scaled by 2 / 640
       // that is -17.3000.
       s.item.hierarchy.rect_x1 = -30000;
       s.item.hierarchy.rect_x2 = 30000;
     },
     "1L  ", "-17.3000\n"},
    {"M height",
     [](Scene& s) {
       // A height of 120 pixels on a screen 480 high is 120 x 2 / 480 = 0.5000.
       s.item.hierarchy.rect_y1 = 120;
       s.item.hierarchy.rect_y2 = 240;
     },
     "1M  ", "0.5000\n"},
    {"N q", [](Scene& s) { s.item.hierarchy.hot_key = 'q'; }, "1N  ", "qQ\n"},
    {"N Q", [](Scene& s) { s.item.hierarchy.hot_key = 'Q'; }, "1N  ", "Qq\n"},
    {"N 5", [](Scene& s) { s.item.hierarchy.hot_key = '5'; }, "1N  ", "5\n"},
    {"N without hot key drops the line", none, "1N  k=", ""},
    {"O with a document",
     [](Scene& s) {
       s.item.hierarchy.wbs = "AB";
       // This flag is what lets "O" give the WBS code; the next case sets the same code without it
       // and the line is dropped.
       s.document.emitted = true;
     },
     "1O  ", "AB\n"},
    {"O without a document drops the line", [](Scene& s) { s.item.hierarchy.wbs = "AB"; }, "1O  ",
     ""},

    // The current item's viewable item record.
    {"a item number", [](Scene& s) { s.item.viewable.item_number = 12; }, "1a  ", "12\n"},
    {"b pathname", [](Scene& s) { s.item.viewable.pathname = "D:\\A.PCX"; }, "1b  ", "D:\\A.PCX\n"},
    {"c label", [](Scene& s) { s.item.viewable.label = "Go"; }, "1c  ", "Go\n"},
    {"d PIC.D\\logo", [](Scene& s) { s.item.viewable.icon_file = "PIC.D\\logo"; }, "1d  ",
     "PIC.D\\logo.pcc\n"},
    {"d empty appends nothing", none, "1d  x", "x\n"},
    {"e item name", [](Scene& s) { s.item.viewable.item_name = "View"; }, "1e  ", "View\n"},
    {"f hot key", [](Scene& s) { s.item.viewable.hot_key = 'v'; }, "1f  ", "v\n"},
    {"f without hot key drops the line", none, "1f  ", ""},
    {"g h i extra numbers",
     [](Scene& s) {
       s.item.viewable.extra_number_1 = 7;
       // Too large for 16 bits, as is the next number, so a narrowing of these fields would show
       // in the output.
       s.item.viewable.extra_number_2 = -70000;
       s.item.viewable.extra_number_3 = 2147483647;
     },
     "1g  \n1h  \n1i  ", "7\n-70000\n2147483647\n"},
    {"j k..r flags 0xA5", [](Scene& s) { s.item.viewable.flags = 0xA5; },
     "1j  \n1k  \n1l  \n1m  \n1n  \n1o  \n1p  \n1q  \n1r  ", "10100101\n1\n0\n1\n0\n0\n1\n0\n1\n"},
    {"s q", [](Scene& s) { s.item.viewable.hot_key = 'q'; }, "1s  ", "qQ\n"},
    {"s without hot key drops the line", none, "1s  ", ""},
    {"1 label between blanks",
     [](Scene& s) {
       // Both texts are set so that the label is seen to win; the case after this one leaves it
       // empty and gets the name.
       s.item.viewable.label = "Go";
       s.item.viewable.item_name = "View";
     },
     "11  [", "[ Go \n"},
    {"1 name when the label is empty", [](Scene& s) { s.item.viewable.item_name = "View"; },
     "11  [", "[ View \n"},

    // Settings and document.
    {"P to U colour names",
     [](Scene& s) {
       const int8_t colours[6] = {0, 4, 7, 8, 14, 15};
       // Entry i belongs to the code i places after "P", so entry 1, colour 4, is written by "Q"
       // as RED.
       for (int i = 0; i < 6; ++i) s.settings.colour[i] = colours[i];
     },
     "1P  \n1Q  \n1R  \n1S  \n1T  \n1U  ", "BLACK\nRED\nWHITE\nGRAY\nLIGHTYELLOW\nBRIGHTWHITE\n"},
    {"colour outside 0 to 15 appends nothing",
     [](Scene& s) {
       // One past the last colour name, and -1 below the first: the value is left out, but the
       // line's own text is still written.
       s.settings.colour[0] = 16;
       s.settings.colour[1] = -1;
     },
     "1P  p\n1Q  q", "p\nq\n"},
    {"V document name", [](Scene& s) { s.document.name = "READ.ME"; }, "1V  ", "READ.ME\n"},
    {"V empty appends nothing", none, "1V  x", "x\n"},

    // Characters without a value.
    {"characters without a value", none, "1?  a\n1W  b\n1[  c\n1`  d\n1t  e\n1~  f\n1\x80  g",
     "a\nb\nc\nd\ne\nf\ng\n"},

    // Dropped lines fill nothing; the same directive with a value fills.
    {"dropped fill directives fill nothing", none,
     "1   a\n0E  12\n0N  12\n0O  12\n0f  12\n0s  12\n1   b", "a\nb\n"},
    {"a fill directive with a value fills", [](Scene& s) { s.item.hierarchy.hot_key = 'x'; },
     "1   a\n0E  12\n1   b", "a\n\n\n\n\n\n\n\n\n\n\n\nb\n"},
};

TEST(SubstitutionCodes, EveryCodeThroughAFragment) {
  for (const CodeCase& c : kCodeCases) {
    // Built anew for each case, so no state, cursor or open file carries over from the one before.
    FragmentRun run;
    GenerationState& state = run.state();
    Scene scene{state,
                run.screen.plan,
                run.screen.plan.grid,
                run.screen.cursor,
                run.screen.document,
                state.item,
                state.setup.settings,
                state.counters};
    c.setup(scene);
    // The added line end closes the last line of the fragment. Where the text already ends in one,
    // as kGeometryLines does, this makes an empty line, which writes nothing.
    run.fragment("qzproto.f01", std::string(c.fragment) + "\n");
    run.expand("qzproto.f01");
    // main_output() closes the file before reading it, so it must follow the expansion, and
    // nothing more can be expanded in this run.
    EXPECT_EQ(run.main_output(), c.expected) << c.name;
    // The run's message stream must stay empty: a case that produced the right file but also
    // printed something fails here.
    EXPECT_EQ(run.out.str(), "") << c.name;
  }
}

// The outcome and the line as code_value leaves them, for the codes that change the line.
TEST(SubstitutionCodes, CutAndRewrittenLines) {
  struct Case {
    const char* name;
    char code;
    std::string line;
    CodeOutcome outcome;
    // Compared for dropped lines too, where it must equal the line passed in.
    std::string line_after;
    std::string value;
  };
  // With 80 text columns a column is 2.0 / 80 = 0.025 wide, so 12 gives 12 x 0.025 + 0.0125 =
  // 0.3125 for "."; a line with no quote counts as 0 and leaves 0.0125. The "K" case keeps the
  // directive in column 1.
  const Case cases[] = {
      {". cuts at the quote", '.', "1.  x=\"12\" y", CodeOutcome::kValue, "1.  x=", "0.3125"},
      {"0 cuts at the quote", '0', "10  \"12\"", CodeOutcome::kValue, "10  ", "0.7000"},
      {". on a short line", '.', "1.", CodeOutcome::kValue, "1.", "0.0125"},
      {"K rewrites from column 2", 'K', "2K;\\text", CodeOutcome::kRewritten,
       "2                      ,", ""},
      {"E drops", 'E', "1E  x", CodeOutcome::kDropped, "1E  x", ""},
  };
  for (const Case& c : cases) {
    FragmentRun run;
    // A copy, because code_value edits the line in place and the cases are const.
    std::string line = c.line;
    IconSize icon;
    const CodeResult r = code_value(run.ctx->run_files(), run.view(), c.code, line, icon);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(line, c.line_after) << c.name;
    EXPECT_EQ(r.value, c.value) << c.name;
  }
}

// Each code that looks a value up belongs to one source of data; the codes that act belong to
// none, so that no lookup can stand in for their effect.
TEST(SubstitutionCodes, EveryLookedUpCodeHasOneSource) {
  // Default state is enough, since the lookups only read. It is not const because FragmentView
  // holds the item by a non-const reference.
  GenerationState s;
  const testing::TestScreen screen;
  const IconSize icon;
  const std::string acting = ";.0K";
  // Counts in an int: a char cannot reach 256, so the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const char code = static_cast<char>(c);
    const ScreenPlan& plan = screen.plan;
    // Counts the groups that return a result at all. A result marked kDropped counts as well, as
    // only an empty optional means that the group does not hold the code.
    const int sources = (counter_code(code, 0, plan, screen.cursor) ? 1 : 0) +
                        (geometry_code(code, plan, screen.cursor, s.setup.geometry, icon) ? 1 : 0) +
                        (document_code(code, screen.document) ? 1 : 0) +
                        (hierarchy_code(code, s.item.hierarchy, s.setup.settings, false) ? 1 : 0) +
                        (viewable_code(code, s.item.viewable) ? 1 : 0) +
                        (settings_code(code, s.setup.settings) ? 1 : 0);
    const bool acts = acting.find(code) != std::string::npos;
    // At most one and not exactly one, because characters such as "~" belong to no group.
    EXPECT_LE(sources, 1) << "code " << c;
    if (acts) {
      EXPECT_EQ(sources, 0) << "code " << code;
    }
  }
  const FragmentView view{s.setup, 0, screen.plan, screen.cursor, screen.document, s.item};
  EXPECT_EQ(looked_up_value('~', view, icon).value, "") << "a character without a value";
}

TEST(SubstitutionCodes, CompletionOfDAndDLeavesTheFieldsAsTheyWere) {
  FragmentRun run;
  // The extension follows the case of the name, so LOGO and logo expect different endings.
  run.state().item.hierarchy.icon_file = "LOGO";
  run.state().item.viewable.icon_file = "logo";
  run.fragment("qzproto.f01", "1D  \n1d  \n");
  run.expand("qzproto.f01");
  EXPECT_EQ(run.main_output(), "LOGO.PCC\nlogo.pcc\n");
  // The extension belongs to the written value only; if it were stored in the record, later
  // readers of the field would get a changed name.
  EXPECT_EQ(run.state().item.hierarchy.icon_file, "LOGO");
  EXPECT_EQ(run.state().item.viewable.icon_file, "logo");
}

}  // namespace
}  // namespace qz
