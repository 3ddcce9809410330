#include "indexers/run_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/testing/memory_file_system.h"
#include "indexers/binary_run.h"
#include "indexers/entry_order.h"
#include "indexers/text_run.h"

namespace qz {
namespace {

using testing::MemoryFileSystem;

EntryBuffer entry(const std::string& key, uint32_t record, int flag = 0) {
  EntryBuffer b;
  b.set_level(static_cast<int8_t>(key.size()));
  b.set_key(key.data(), key.size());
  b.set_entry_flag(static_cast<uint8_t>(flag));
  b.set_record_number(record);
  return b;
}

// The merge element by element: every element of the previous run read back into an entry
// and written anew, a chunk entry going first only when it is strictly smaller.
template <class Reader, class Writer>
std::string reference_merge(const std::vector<EntryBuffer>& chunk, const std::string& previous,
                            EntryOrder order) {
  MemoryFileSystem fs;
  fs.files["previous"] = previous;
  auto in = fs.open_read("previous");
  auto out = fs.create("out");
  Reader reader(*in);
  Writer writer(*out);
  EntryBuffer e;
  bool current = reader.read_next(e);
  size_t i = 0;
  while (i < chunk.size() || current) {
    if (i < chunk.size() && (!current || order(chunk[i], e))) {
      writer.emit(chunk[i++]);
    } else {
      writer.emit(e);
      current = reader.read_next(e);
    }
  }
  out->close();
  return fs.files["out"];
}

std::string form_merge(const RunForm& form, const std::vector<EntryBuffer>& chunk_entries,
                       const std::string* previous, EntryOrder order) {
  ChunkTable chunk(chunk_entries.size());
  for (const EntryBuffer& e : chunk_entries) chunk.place() = e;
  MemoryFileSystem fs;
  if (previous) fs.files["previous"] = *previous;
  auto in = previous ? fs.open_read("previous") : nullptr;
  auto out = fs.create("out");
  EXPECT_TRUE(form.merge(chunk, order, in.get(), *out));
  out->close();
  return fs.files["out"];
}

template <class Writer>
std::string written(const std::vector<EntryBuffer>& entries) {
  MemoryFileSystem fs;
  auto out = fs.create("run");
  Writer writer(*out);
  for (const EntryBuffer& e : entries) writer.emit(e);
  out->close();
  return fs.files["run"];
}

// Sorted entries of random keys: many share prefixes, some are equal, some are long.
std::vector<EntryBuffer> sorted_entries(std::mt19937& random, size_t n, EntryOrder order,
                                        bool binary) {
  std::vector<EntryBuffer> out;
  for (size_t i = 0; i < n; ++i) {
    std::string key;
    const size_t length = random() % 8 == 0 ? 1 + random() % 99 : 1 + random() % 5;
    for (size_t k = 0; k < length; ++k) key += "123ABC+\r\xe9"[random() % 9];
    if (key[0] == '0') key[0] = '1';
    out.push_back(entry(key, static_cast<uint32_t>(random() % 100000),
                        binary ? static_cast<int>(random() % 2) : 0));
  }
  std::sort(out.begin(), out.end(), order);
  return out;
}

// Runs of many blocks and chunks of every density: the merge, with the elements it takes
// copied as they were read and found by searching the sorted run, writes what the merge
// element by element writes.
TEST(RunMerge, WritesWhatTheMergeElementByElementWrites) {
  std::mt19937 random(14);
  const size_t run_sizes[] = {0, 1, 3, 700, 20000};
  const size_t chunk_sizes[] = {0, 1, 2, 50, 1000};
  for (const bool binary : {true, false}) {
    const EntryOrder order = binary ? binary_index_before : text_index_before;
    const BinaryRunForm binary_form;
    const TextRunForm text_form;
    const RunForm& form = binary ? static_cast<const RunForm&>(binary_form) : text_form;
    for (size_t run_size : run_sizes) {
      for (size_t chunk_size : chunk_sizes) {
        const std::string name = std::string(binary ? "binary" : "text") + " run of " +
                                 std::to_string(run_size) + ", chunk of " +
                                 std::to_string(chunk_size);
        const auto run = sorted_entries(random, run_size, order, binary);
        const auto chunk = sorted_entries(random, chunk_size, order, binary);
        const std::string previous =
            binary ? written<BinaryRunWriter>(run) : written<TextRunWriter>(run);
        const std::string expected =
            binary ? reference_merge<BinaryRunReader, BinaryRunWriter>(chunk, previous, order)
                   : reference_merge<TextRunReader, TextRunWriter>(chunk, previous, order);
        EXPECT_TRUE(form_merge(form, chunk, &previous, order) == expected) << name;
      }
      // A first pass has no previous run.
      const auto chunk = sorted_entries(random, run_size, order, binary);
      EXPECT_TRUE(form_merge(form, chunk, nullptr, order) ==
                  (binary ? written<BinaryRunWriter>(chunk) : written<TextRunWriter>(chunk)));
    }
  }
}

// Chunk entries that fall at uneven distances in a text run: close together after a long
// stretch, far apart after close ones, at its start and at its end. Where one search went far
// and the next place is near, or the reverse, the merge still writes what the merge element
// by element writes.
TEST(RunMerge, TextChunkEntriesAtUnevenDistancesInTheRun) {
  struct Case {
    const char* name;
    std::vector<size_t> places;  // the run's lines the chunk entries copy
  };
  const Case cases[] = {
      {"far, then close together", {15000, 15001, 15003, 15004, 15010}},
      {"close together, then far", {3, 4, 6, 19000}},
      {"alternating far and near", {2000, 2001, 9000, 9002, 16000, 16001, 19990}},
      {"at the start and the end", {0, 0, 1, 19998, 19999}},
      {"one far place only", {12345}},
  };
  std::mt19937 random(31);
  const auto run = sorted_entries(random, 20000, text_index_before, false);
  const std::string previous = written<TextRunWriter>(run);
  for (const Case& c : cases) {
    std::vector<EntryBuffer> chunk;
    for (const size_t at : c.places) {
      // The line's own entry, and one just before it in the order.
      chunk.push_back(run[at]);
      EntryBuffer before = run[at];
      if (before.record_number() > 0) {
        before.set_record_number(before.record_number() - 1);
        chunk.push_back(before);
      }
    }
    std::sort(chunk.begin(), chunk.end(), text_index_before);
    const std::string expected =
        reference_merge<TextRunReader, TextRunWriter>(chunk, previous, text_index_before);
    EXPECT_TRUE(form_merge(TextRunForm(), chunk, &previous, text_index_before) == expected)
        << c.name;
  }
}

// Lines that are not as the text form writes them are written anew from their entries, as
// the merge element by element writes them; lines as written are copied.
TEST(RunMerge, TextLinesNotAsWrittenAreWrittenAnew) {
  const std::string as_written = "0HJP1\r\n";
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"LF alone", "0HJP1\n"},
      {"code of flag 1", "Vj?A12\r\n"},
      {"code that is not four digits", "0H~P1\r\n"},
      {"short code", "0H\r\n"},
      {"key beginning with 0", "0HJP0X\r\n"},
      {"NUL in the key", std::string("0HJP1\0Z\r\n", 9)},
      {"key of 101 characters", "0HJP" + std::string(101, 'k') + "\r\n"},
      {"line longer than a piece", "0HJP" + std::string(110, 'k') + "\r\n"},
      {"last line without line end", "0HJP2"},
      {"CR alone inside", "0HJP1\r2\r\n"},
  };
  for (const Case& c : cases) {
    for (const EntryOrder order : {text_index_before, binary_index_before}) {
      const std::string previous = as_written + c.line + as_written;
      const std::string expected =
          reference_merge<TextRunReader, TextRunWriter>({}, previous, order);
      EXPECT_EQ(form_merge(TextRunForm(), {}, &previous, order), expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace qz
