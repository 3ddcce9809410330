// Hierarchy and viewable item records as the generator's record reader sees them: the input is
// a hierarchy file and a viewable item file (separated by the part marker). Every record
// number of the file, one beyond it and the largest one are loaded through the validating
// record reader, in a spawned and an interactive run; a record that passes is measured by
// icon size and emitted by the item emitter through fragments that use every substitution
// code.
#include "common/index_entry.h"
#include "common/record_file.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/generator_fixture.h"
#include "generator/icon_size.h"
#include "generator/index_cursor.h"
#include "generator/item_emitter.h"
#include "generator/testing/run_steps.h"

namespace {

using qz::fuzzing::check;

// Makes the index entry of record `record` with key "1A" current, as the reader leaves it.
void set_entry(qz::GenerationState& s, uint32_t record, const std::string& key) {
  qz::IndexEntry e;
  e.level = static_cast<int8_t>(key.size());
  e.record_number = record;
  e.key = key;
  qz::encode_index_entry(e, s.entry.current_entry);
  const auto code = qz::encode_entry_code(e.level, 0, record);
  s.entry.entry_text = std::string(code.data(), 4) + key;
  s.entry.entry_bytes_read = static_cast<int16_t>(qz::index_layout::kSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = qz::fuzzing::split_parts(data, size, 2);
  const size_t records = parts[0].size() / qz::hierarchy_layout::kSize;
  std::vector<uint32_t> numbers;
  for (uint32_t r = 0; r <= records && r < 64; ++r) numbers.push_back(r);
  numbers.push_back(0xFFFFFFFFu);

  for (const bool spawned : {true, false}) {
    qz::fuzzing::MemoryRun run(spawned);
    run.fs.files["P.qzh"] = parts[0];
    run.fs.files["P.qzv"] = parts[1];
    const std::string fragment = qz::fuzzing::code_fragment(qz::fuzzing::kRecordCodes);
    for (const char* f : {"07", "08", "09", "10", "11", "12", "13", "14", "15", "16", "17"}) {
      run.fs.files[std::string("prog/qzproto.f") + f] = fragment;
    }
    run.open_project();
    run.open_side_file();
    qz::GenerationState& s = run.state();
    for (const uint32_t r : numbers) {
      for (const char* key : {"1A", "1A0"}) {
        set_entry(s, r, key);
        const int read = run.ends([&] { qz::testing::read_and_check(*run.ctx); });
        check(read == -1 || read == 2, "the reader ends only through the alert");
        if (read != -1) continue;
        const int32_t n = s.item.hierarchy.viewable_number;
        check(n <= 0 || s.item.viewable.item_number == n, "a record that passes has its number");
        run.ends([&] { qz::testing::measure_item_icon(*run.ctx); });
        const int emitted = run.ends([&] {
          qz::emit_item(*run.ctx, qz::ScreenPlan{}, qz::SlotCursor{}, qz::ScreenDocument{});
        });
        check(emitted == -1, "the item emitter does not end the run in memory");
      }
    }
  }
  return 0;
}
