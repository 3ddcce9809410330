#pragma once

#include <memory>
#include <string>

#include "common/file_system_wrapper.h"
#include "common/hierarchy_record.h"
#include "common/testing/memory_file_system.h"

namespace qz::testing {

// Files in memory whose hierarchy file P.qzh reports three records more than it delivers, as
// a file cut while it is read does: a reader that trusts the size meets a short read.
class ShrunkFileSystem : public MemoryFileSystem {
 public:
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    auto inner = MemoryFileSystem::open_read(name);
    if (!inner || name != "P.qzh") return inner;
    return std::make_unique<Longer>(std::move(inner));
  }

 private:
  struct Longer : ReadFileWrapper {
    using ReadFileWrapper::ReadFileWrapper;
    uint64_t size() override { return ReadFileWrapper::size() + 3 * hierarchy_layout::kSize; }
  };
};

}  // namespace qz::testing
