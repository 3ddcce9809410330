#include "generator/item_emitter.h"

#include "common/viewable_record.h"
#include "generator/fragment_expander.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"

namespace qz {
namespace {

// An icon picture that cannot be opened (or is not a regular file) or is too short to hold its
// header is dropped; the item then shows its label, filled from its name when it has none.
void check_icon_picture(FileSystem& fs, ItemState& item) {
  IconFields fields = icon_fields(item);
  if (fields.picture.empty()) return;
  fields.picture = complete_icon_file_name(fields.picture);
  uint8_t header[kPictureHeaderSize];
  if (!read_icon_picture_header(fs, fields.picture, header)) {
    fields.picture.clear();
    if (fields.label.empty()) fields.label = fields.name;
  }
}

}  // namespace

const char* item_fragment(const ItemState& item, bool is_menu_key, bool ends_in_zero) {
  const HierarchyRecord& h = item.hierarchy;
  const int32_t n = h.viewable_number;
  if (n == 0) {
    if (has_rectangle(h)) return "qzproto.f07";
    if (!h.icon_file.empty()) return "qzproto.f08";
    if (!is_menu_key) return "qzproto.f09";
    return "";
  }
  if (n == -1) {
    if (has_rectangle(h)) return "qzproto.f10";
    if (!h.icon_file.empty()) return "qzproto.f11";
    return "qzproto.f12";
  }
  if (n > 0) {
    if (ends_in_zero) {
      return is_picture_item(item.viewable) ? "qzproto.f16" : "qzproto.f17";
    }
    if (has_rectangle(h)) return "qzproto.f13";
    if (!item.viewable.icon_file.empty()) return "qzproto.f14";
    return "qzproto.f15";
  }
  return "";
}

EmittedItem emit_item(RunContext& ctx, const ScreenPlan& plan, const SlotCursor& cursor,
                      const ScreenDocument& document) {
  GenerationState& state = ctx.state;
  ItemState& item = state.item;
  const bool debug = state.run.debug_flag;

  refresh_entry_code(state.entry, item);
  if (debug) {
    ctx.out << "    *** hierarchy ***\n"
            << "      *** level " << static_cast<int>(item.item_level) << " ***\n"
            << "      *** rec " << item.item_record_number << " ***\n";
  }

  // Every entry seen here was loaded and checked by the planner before: reads go unchecked.
  load_hierarchy_record(*state.files.hierarchy_file, item);
  if (debug) ctx.out << "      *** WBS " << item.hierarchy.wbs << " ***\n";
  const int32_t n = item.hierarchy.viewable_number;
  if (n > 0) {
    load_viewable_record(*state.files.viewable_file, n, item);
    if (debug) {
      ctx.out << "      *** item number hier: " << n << " - view: " << item.viewable.item_number
              << " ***\n"
              << "      *** viewable pathname: " << item.viewable.pathname << " ***\n";
    }
  }

  check_icon_picture(ctx.fs, item);

  const std::string& text = state.entry.entry_text;
  const bool ends_in_zero = !text.empty() && text.back() == '0';
  const std::string fragment = item_fragment(item, plan.is_menu_key, ends_in_zero);
  EmittedItem emitted;
  // A document item is the screen's document from its own fragment on.
  ScreenDocument own;
  const ScreenDocument* seen = &document;
  if (fragment == "qzproto.f17") {
    emitted.document = item.viewable.pathname;
    own = {true, item.viewable.pathname};
    seen = &own;
  }
  if (!fragment.empty()) {
    const FragmentView view{state.setup, state.counters.screen_number, plan, cursor, *seen, item};
    expand_fragment(ctx.run_files(), view, fragment);
  }

  // Read before the next entry replaces the item: a viewable entry or a rectangle item takes
  // no slot.
  emitted.took_slot = !(ends_in_zero || has_rectangle(item.hierarchy));
  read_next_index_entry(state.entry, *state.files.index_file);
  return emitted;
}

}  // namespace qz
