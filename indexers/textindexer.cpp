/*
 * Binds a fixed chunk size, a record step, an ordering and a text line form into one BuilderKind
 * and leaves the whole run, its exit status included, to run_index_builder.
 */
#include "indexers/textindexer.h"

#include "indexers/index_builder.h"
#include "indexers/text_record_step.h"
#include "indexers/text_run.h"

namespace qz {
namespace {

// A thousand records a chunk, whatever the file holds.
size_t text_chunk_slots(uint32_t) { return 1000; }

}  // namespace

int run_textindexer(const std::vector<std::string>& args, FileSystem& fs, std::ostream& out,
                    long process_id) {
  TextRecordStep record_step(out);
  const TextRunForm form;
  const BuilderKind kind{false,       text_chunk_slots,
                         record_step, text_index_before,
                         form,        "Proplem creating template file\n\n"};
  return run_index_builder(args, fs, out, process_id, kind);
}

}  // namespace qz
