#include "indexers/sort_merge_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_exit.h"
#include "common/testing/memory_file_system.h"
#include "indexers/binary_run.h"
#include "indexers/testing/runs_made.h"
#include "indexers/text_run.h"

namespace qz {
namespace {

using testing::FailingWriteFileSystem;
using testing::MemoryFileSystem;
using testing::WriteLogFileSystem;

// Places one entry per record from a list of keys; the record number is the key's position.
// The hierarchy file is only there to be counted; the step does not read it.
class KeyListStep : public RecordStep {
 public:
  explicit KeyListStep(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  size_t slots_per_record() const override { return 1; }
  StepResult run(ReadFile&, uint32_t next_record, ChunkTable& table) override {
    if (before_record) before_record();
    const std::string& key = keys_[next_record];
    EntryBuffer& e = table.place();
    e.set_level(static_cast<int8_t>(key.size()));
    e.set_key(key.data(), key.size());
    e.set_entry_flag(0);
    e.set_record_number(next_record);
    return {1, false};
  }
  std::function<void()> before_record;

 private:
  std::vector<std::string> keys_;
};

// Orders by the first character of the key alone, so that entries tie.
bool first_character_before(const EntryBuffer& a, const EntryBuffer& b) {
  return static_cast<unsigned char>(a.key()[0]) < static_cast<unsigned char>(b.key()[0]);
}

// An open hierarchy file for a state whose record step reads nothing: the engine hands the
// step the open file, so there must be one.
std::unique_ptr<ReadFile> unread_hierarchy() {
  static MemoryFileSystem disk;
  disk.files["P.qzh"] = "";
  return disk.open_read("P.qzh");
}

struct EngineRun {
  EngineRun() { state.hierarchy = unread_hierarchy(); }
  MemoryFileSystem memory;
  std::ostringstream out;
  BuilderState state;
  int status = 0;

  void run(FileSystem& fs, RecordStep& step, size_t slots, const RunForm& form) {
    state.base_name = "P";
    state.chunk_table = ChunkTable(slots);
    const EngineSettings settings{step, first_character_before, form, "no name\n\n"};
    try {
      run_passes(state, settings, EnginePlatform{fs, out, 42});
    } catch (const ProgramExit& e) {
      status = e.status;
    }
  }
};

std::vector<std::string> text_keys(const std::string& index) {
  std::vector<std::string> keys;
  size_t pos = 0;
  while (pos < index.size()) {
    const size_t end = index.find("\r\n", pos);
    keys.push_back(index.substr(pos + 4, end - pos - 4));
    pos = end + 2;
  }
  return keys;
}

TEST(SortMergeEngine, TiesGoToThePreviousRun) {
  // Pass 1 sorts a1 b1 into a run; pass 2 merges a2 b2 into it; pass 3 merges a3.
  KeyListStep step({"b1", "a1", "b2", "a2", "a3"});
  EngineRun e;
  e.state.base_name = "P";
  e.state.record_count = 5;
  const TextRunForm form;
  e.state.chunk_table = ChunkTable(2);
  const EngineSettings settings{step, first_character_before, form, "no name\n\n"};
  run_passes(e.state, settings, EnginePlatform{e.memory, e.out, 42});
  EXPECT_EQ(e.state.pass_count, 3u);
  EXPECT_EQ(text_keys(e.memory.files["P.qze"]),
            (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2"}));
}

TEST(SortMergeEngine, PassesMakeOneTemporaryRunBetweenThemAndDeleteIt) {
  KeyListStep step({"c", "b", "a", "e", "d"});
  EngineRun e;
  std::vector<std::vector<std::string>> files_seen;
  step.before_record = [&] {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : e.memory.files) names.push_back(name);
    files_seen.push_back(names);
  };
  e.state.base_name = "P";
  e.state.record_count = 5;
  e.state.chunk_table = ChunkTable(2);
  const BinaryRunForm form;
  const EngineSettings settings{step, first_character_before, form, "no name\n\n"};
  run_passes(e.state, settings, EnginePlatform{e.memory, e.out, 42});
  // Before each record: no run in pass 1, then exactly one, named in turn.
  const std::vector<std::vector<std::string>> expected = {
      {}, {}, {"qz000042"}, {"qz000042"}, {"qza00042"}};
  EXPECT_EQ(files_seen, expected);
  EXPECT_EQ(e.memory.files.size(), 1u);
  EXPECT_EQ(e.memory.files.count("P.qze"), 1u);
  EXPECT_EQ(e.memory.files["P.qze"].size(), 5 * index_layout::kSize);
  const std::vector<std::string> creates = {"create_new qz000042", "create_new qza00042",
                                            "replace P.qze", "commit P.qze"};
  std::vector<std::string> seen;
  for (const auto& c : testing::without_creations_refused(e.memory.calls)) {
    if (c.rfind("create", 0) == 0 || c.rfind("replace", 0) == 0 || c.rfind("commit", 0) == 0) {
      seen.push_back(c);
    }
  }
  EXPECT_EQ(seen, creates);
  EXPECT_EQ(e.out.str(), "");
}

TEST(SortMergeEngine, PreviousRunThatIsGoneStops) {
  KeyListStep step({"b", "a", "c"});
  EngineRun e;
  step.before_record = [&] {
    if (e.state.pass_count == 1) e.memory.files.erase(e.state.previous_run_name);
  };
  e.state.record_count = 3;
  e.run(e.memory, step, 2, TextRunForm());
  EXPECT_EQ(e.status, 10);
  EXPECT_EQ(e.out.str(), "Can't open qz000042\n\n");
  EXPECT_EQ(e.memory.files.count("P.qze"), 0u);
}

TEST(SortMergeEngine, FailedWriteDeletesTheFileBeingWrittenOnly) {
  // Three passes of two, two and one record. Each pass gathers its output in one block and
  // writes it at once: write 1 is the first run's, 2 the second's, 3 the index file's.
  const std::vector<std::string> keys = {"b", "a", "d", "c", "e"};
  struct Case {
    const char* name;
    size_t failing_write;
    std::string failed_file;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"first run", 1, "qz000042", {}},
      {"second run", 2, "qza00042", {"qz000042"}},
      {"index file", 3, "P.qze", {"qza00042"}},
  };
  for (const Case& c : cases) {
    KeyListStep step(keys);
    EngineRun e;
    e.memory.files["P.qze"] = "old index";
    FailingWriteFileSystem fs(e.memory, c.failing_write);
    e.state.record_count = 5;
    e.run(fs, step, 2, TextRunForm());
    EXPECT_EQ(e.status, 10) << c.name;
    EXPECT_EQ(e.out.str(), "Error writing " + c.failed_file + "\n\n") << c.name;
    std::vector<std::string> left;
    for (const auto& [name, bytes] : e.memory.files) {
      if (name != "P.qze") left.push_back(name);
    }
    EXPECT_EQ(left, c.left) << c.name;
    // The index file stays as it was: the new one is moved into place only when whole.
    EXPECT_EQ(e.memory.files["P.qze"], "old index") << c.name;
  }
}

// Closing fails although every write went through, as when the last buffer cannot be flushed.
class FailingCloseFileSystem : public MemoryFileSystem {
 public:
  std::string failing;
  std::unique_ptr<WriteFile> replace(const std::string& name) override {
    return wrap(name, MemoryFileSystem::replace(name));
  }
  std::unique_ptr<WriteFile> create_new(const std::string& name) override {
    return wrap(name, MemoryFileSystem::create_new(name));
  }

 private:
  class File : public WriteFile {
   public:
    File(std::unique_ptr<WriteFile> inner, bool fail) : inner_(std::move(inner)), fail_(fail) {}
    bool write(const void* b, size_t n) override { return inner_->write(b, n); }
    bool close() override { return inner_->close() && !fail_; }
    bool commit() override {
      if (!close()) return false;
      return inner_->commit();
    }

   private:
    std::unique_ptr<WriteFile> inner_;
    bool fail_;
  };
  std::unique_ptr<WriteFile> wrap(const std::string& name, std::unique_ptr<WriteFile> f) {
    if (!f) return f;
    return std::make_unique<File>(std::move(f), name == failing);
  }
};

TEST(SortMergeEngine, FailedCloseCountsAsAFailedWrite) {
  for (const std::string failing : {"qz000042", "P.qze"}) {
    KeyListStep step({"b", "a", "c"});
    EngineRun e;
    FailingCloseFileSystem fs;
    fs.failing = failing;
    e.state.record_count = 3;
    e.run(fs, step, 2, BinaryRunForm());
    EXPECT_EQ(e.status, 10) << failing;
    EXPECT_EQ(e.out.str(), "Error writing " + failing + "\n\n") << failing;
    EXPECT_EQ(fs.files.count(failing), 0u) << failing;
  }
}

TEST(SortMergeEngine, EveryFailedWriteOrCloseOfASmallRunStopsWithoutACutFile) {
  // Seven records in chunks of two: four passes, three temporary runs (qz000042, then
  // qza00042 beside it, then qz000042 again) and the index file. Each pass gathers its
  // output in one block and writes it at once: one write per pass.
  const std::vector<std::string> keys = {"g", "b", "e", "a", "d", "c", "f"};
  const BinaryRunForm binary;
  const TextRunForm text;
  for (const RunForm* form : std::vector<const RunForm*>{&binary, &text}) {
    const char* form_name = form == &binary ? "binary" : "text";
    KeyListStep clean_step(keys);
    EngineRun clean;
    WriteLogFileSystem logged;
    clean.state.record_count = 7;
    clean.run(logged, clean_step, 2, *form);
    ASSERT_EQ(clean.status, 0) << form_name;
    ASSERT_EQ(logged.writes.size(), 4u) << form_name;
    const std::string whole_index = logged.files["P.qze"];

    // The write that fails, or the file whose close fails.
    struct Failure {
      size_t write;
      std::string closed;
    };
    std::vector<Failure> failures;
    for (size_t n = 1; n <= logged.writes.size(); ++n) failures.push_back({n, ""});
    for (const char* f : {"qz000042", "qza00042", "P.qze"}) failures.push_back({0, f});

    for (const Failure& f : failures) {
      const std::string failed = f.write ? logged.writes[f.write - 1] : f.closed;
      const std::string name = std::string(form_name) +
                               (f.write ? " write " + std::to_string(f.write) : " close ") +
                               f.closed;
      KeyListStep step(keys);
      EngineRun e;
      e.memory.files["P.qze"] = "old index";
      FailingWriteFileSystem failing_writes(e.memory, f.write);
      FailingCloseFileSystem failing_close;
      failing_close.failing = f.closed;
      failing_close.files = e.memory.files;
      FileSystem& fs = f.write ? static_cast<FileSystem&>(failing_writes) : failing_close;
      MemoryFileSystem& files = f.write ? e.memory : failing_close;
      e.state.record_count = 7;
      e.run(fs, step, 2, *form);
      EXPECT_EQ(e.status, 10) << name;
      EXPECT_EQ(e.out.str(), "Error writing " + failed + "\n\n") << name;
      if (failed != "P.qze") {
        EXPECT_EQ(files.files.count(failed), 0u) << name << ": the cut run is deleted";
      }
      // The index file is the old one: a new one that is not whole never takes its place.
      EXPECT_EQ(files.files["P.qze"], "old index") << name;
      // Only the whole run of the pass before may stay.
      size_t runs = 0;
      for (const auto& [file, bytes] : files.files) runs += file != "P.qze";
      EXPECT_LE(runs, 1u) << name;
      EXPECT_NE(files.files["P.qze"], whole_index) << name;
    }
  }
}

TEST(SortMergeEngine, PassWithoutEntriesStillWritesItsOutput) {
  struct NothingStep : RecordStep {
    size_t slots_per_record() const override { return 1; }
    StepResult run(ReadFile&, uint32_t, ChunkTable&) override { return {1, false}; }
  } step;
  MemoryFileSystem fs;
  std::ostringstream out;
  BuilderState state;
  state.hierarchy = unread_hierarchy();
  state.base_name = "P";
  state.record_count = 3;
  state.chunk_table = ChunkTable(1);
  fs.files["P.qze"] = "old index";
  const BinaryRunForm form;
  run_passes(state, EngineSettings{step, first_character_before, form, ""},
             EnginePlatform{fs, out, 42});
  EXPECT_EQ(fs.files["P.qze"], "");
  EXPECT_EQ(fs.files.size(), 1u);
}

// The engine counts the records each step consumed (a step may pass over several, as deleted
// records use up their numbers) and ends the reading where a step finds the records ended,
// before the whole records counted at the start: the pass that reads the end writes the index.
TEST(SortMergeEngine, CountsWhatTheStepConsumedAndStopsWhereTheRecordsEnd) {
  struct Step {
    uint32_t consumed;
    bool ended;
  };
  struct ScriptedStep : RecordStep {
    std::vector<Step> script;
    std::vector<uint32_t> numbers_given;
    size_t slots_per_record() const override { return 1; }
    StepResult run(ReadFile&, uint32_t next_record, ChunkTable& table) override {
      const Step s = script[numbers_given.size()];
      numbers_given.push_back(next_record);
      if (!s.ended) {
        EntryBuffer& e = table.place();
        e.set_level(1);
        e.set_key("k", 1);
        e.set_record_number(next_record + s.consumed - 1);
      }
      return {s.consumed, s.ended};
    }
  } step;
  step.script = {{3, false}, {1, false}, {2, true}, {1, false}};
  EngineRun e;
  e.state.record_count = 20;
  e.run(e.memory, step, 2, BinaryRunForm());
  EXPECT_EQ(e.status, 0);
  // Three steps: the numbers go on by what each consumed; the end stops the reading at once.
  EXPECT_EQ(step.numbers_given, (std::vector<uint32_t>{0, 3, 4}));
  // Two passes: one run of the first chunk, the index after the end was found.
  EXPECT_EQ(e.state.pass_count, 2u);
  EXPECT_EQ(e.memory.files.size(), 1u);
  EXPECT_EQ(e.memory.files["P.qze"].size(), 2 * index_layout::kSize);
}

}  // namespace
}  // namespace qz
