#include "indexers/indexer.h"

#include <algorithm>

#include "indexers/binary_record_step.h"
#include "indexers/binary_run.h"
#include "indexers/index_builder.h"

namespace qz {
namespace {

// Two entries a record at most, for up to 1000 records, and two slots more.
size_t binary_chunk_slots(uint32_t record_count) {
  return 2 * size_t{std::min<uint32_t>(1000, record_count)} + 2;
}

}  // namespace

int run_indexer(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                long process_id) {
  BinaryRecordStep record_step(out);
  const BinaryRunForm form;
  const BuilderKind kind{true,        binary_chunk_slots,
                         record_step, binary_index_before,
                         form,        "Problem creating template file\n\n"};
  return run_index_builder(args, fs, out, process_id, kind);
}

}  // namespace qz
