// A hierarchy file (.qzh) as the index builders read it: the whole file through indexer and
// textindexer, and again through their engine with a chunk table of a few slots, so that
// anything beyond a few records takes several passes through temporary runs. Both orders are
// total, so the index of many passes must be the index of one pass, byte for byte, and a run
// must end as the one-pass run ends.
#include <sstream>

#include "common/program_exit.h"
#include "common/project_files.h"
#include "common/record_file.h"
#include "common/testing/memory_file_system.h"
#include "fuzz/fuzz_input.h"
#include "indexers/binary_record_step.h"
#include "indexers/binary_run.h"
#include "indexers/indexer.h"
#include "indexers/sort_merge_engine.h"
#include "indexers/text_record_step.h"
#include "indexers/text_run.h"
#include "indexers/textindexer.h"

namespace {

using qz::fuzzing::check;

constexpr long kProcessId = 4242;

struct Outcome {
  int status = 0;
  std::string out;
  qz::testing::MemoryFileSystem fs;
};

void project(Outcome& o, const std::string& qzh) {
  o.fs.files["P.qzh"] = qzh;
  o.fs.files["P.qzv"] = "";
}

void whole_program(Outcome& o, bool text, const std::string& qzh) {
  project(o, qzh);
  std::ostringstream out;
  const std::vector<std::string> args = {text ? "textindexer" : "indexer", "P"};
  try {
    o.status = text ? qz::run_textindexer(args, o.fs, out, kProcessId)
                    : qz::run_indexer(args, o.fs, out, kProcessId);
  } catch (const qz::ProgramExit& e) {
    o.status = e.status;
  }
  o.out = out.str();
}

// The engine of the program, with a chunk table of `slots` slots.
void small_chunks(Outcome& o, bool text, const std::string& qzh, size_t slots) {
  project(o, qzh);
  std::ostringstream out;
  qz::BuilderState state;
  state.base_name = "P";
  state.hierarchy = o.fs.open_read("P.qzh");
  state.record_count = qz::hierarchy_record_count(*state.hierarchy);
  state.chunk_table = qz::ChunkTable(slots);
  qz::BinaryRecordStep binary_step(out);
  qz::TextRecordStep text_step(out);
  const qz::BinaryRunForm binary_form;
  const qz::TextRunForm text_form;
  const qz::EngineSettings settings =
      text ? qz::EngineSettings{text_step, qz::text_index_before, text_form, "no name\n\n"}
           : qz::EngineSettings{binary_step, qz::binary_index_before, binary_form, "no name\n\n"};
  try {
    qz::run_passes(state, settings, qz::EnginePlatform{o.fs, out, kProcessId});
    o.status = 0;
  } catch (const qz::ProgramExit& e) {
    o.status = e.status;
  }
  o.out = out.str();
}

bool has_temporary_run(const qz::testing::MemoryFileSystem& fs) {
  for (const auto& [name, bytes] : fs.files) {
    if (name.rfind("qz", 0) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string qzh(reinterpret_cast<const char*>(data), size);
  for (const bool text : {false, true}) {
    Outcome one;
    whole_program(one, text, qzh);
    check(one.status == 0 || one.status == 2, "a builder ends with 0 or 2 in memory");
    check(one.status != 0 || one.out.empty(), "a builder that succeeds prints nothing");
    check(!has_temporary_run(one.fs) || one.status != 0, "no temporary run after success");
    const auto index = one.fs.files.find("P.qze");
    if (!text && index != one.fs.files.end()) {
      check(index->second.size() % qz::index_layout::kSize == 0,
            "a binary index holds whole entries");
    }

    Outcome many;
    small_chunks(many, text, qzh, text ? 3 : 4);
    check(many.status == one.status, "many passes end as one pass");
    check(many.out == one.out, "many passes print what one pass prints");
    check(many.fs.files.count("P.qze") == one.fs.files.count("P.qze"),
          "many passes leave an index file exactly when one pass does");
    if (index != one.fs.files.end()) {
      check(many.fs.files.at("P.qze") == index->second, "many passes give the same index");
    }
    if (one.status == 0) {
      check(!has_temporary_run(many.fs), "no temporary run after many passes");
    }
  }
  return 0;
}
