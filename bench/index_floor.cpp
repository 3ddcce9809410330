// The floor of an index builder: a program that moves exactly the bytes a builder must move, in
// the same pass pattern, and does nothing else. A builder's cascade reads the records of each
// pass, reads the run of the preceding pass, writes the new run and deletes the old one; the
// last pass writes the index file. The floor does the same with plain reads and writes of one
// block size, 64 KiB unless told (no fsync), copying the previous run into the new one and padding
// it with the new pass's bytes; it neither sorts nor decodes. The time a builder takes beyond its
// floor is the cost of its own work.
//
//   index_floor plan binary|text HIERARCHY > PLAN
//       The pass pattern of `indexer` (binary) or `textindexer` (text) on the hierarchy file:
//       one line per pass, "RECORD_BYTES RUN_BYTES_ADDED" (the bytes of hierarchy records the
//       pass reads and the bytes its entries add to the run).
//   index_floor run PLAN HIERARCHY INDEX [BLOCK_BYTES]
//       Moves the bytes of the plan: temporary runs in the current folder, the last pass
//       written to INDEX, in blocks of BLOCK_BYTES (65536 unless given; the builders read
//       and write 1048576). Every buffer is allocated once, before the first pass.
//
// The plan is made once, before the floor is timed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 16;
constexpr size_t kRecord = 340;
constexpr size_t kWbsWidth = 102;
constexpr size_t kViewableNumber = 102;
constexpr size_t kEntry = 108;
constexpr size_t kLineEnd = 2;
constexpr size_t kCode = 4;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "index_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::vector<unsigned char> read_whole(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) die(name);
  std::vector<unsigned char> bytes;
  unsigned char buf[kBlock];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  std::fclose(f);
  return bytes;
}

int32_t viewable_number(const unsigned char* record) {
  const unsigned char* p = record + kViewableNumber;
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// The binary builder takes records while two of its 2 * min(1000, records) + 2 slots are free;
// a deleted record takes none, any other one slot and one more for a second entry.
void plan_binary(const std::vector<unsigned char>& h) {
  uint64_t total = h.size() / kRecord;
  const uint64_t slots = 2 * (total < 1000 ? total : 1000) + 2;
  uint64_t counter = 0;
  while (counter < total) {
    const uint64_t start = counter;
    uint64_t used = 0;
    while (counter < total && slots - used >= 2) {
      // One record step: deleted records are passed over until an indexed one.
      for (;;) {
        if ((counter + 1) * kRecord > h.size()) {
          total = counter;
          break;
        }
        if (h[counter * kRecord] != '0') break;
        ++counter;
      }
      if (counter >= total) break;
      used += viewable_number(&h[counter * kRecord]) >= 0 ? 2 : 1;
      ++counter;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>((counter - start) * kRecord),
                static_cast<unsigned long long>(used * kEntry));
  }
}

// The text builder takes 1000 records a pass and writes one line for every record that is not
// deleted: code, WBS code, line end.
void plan_text(const std::vector<unsigned char>& h) {
  const uint64_t total = h.size() / kRecord;
  for (uint64_t start = 0; start < total; start += 1000) {
    const uint64_t end = start + 1000 < total ? start + 1000 : total;
    uint64_t bytes = 0;
    for (uint64_t r = start; r < end; ++r) {
      const unsigned char* wbs = &h[r * kRecord];
      if (wbs[0] == '0') continue;
      bytes += kCode + strnlen(reinterpret_cast<const char*>(wbs), kWbsWidth) + kLineEnd;
    }
    std::printf("%llu %llu\n", static_cast<unsigned long long>((end - start) * kRecord),
                static_cast<unsigned long long>(bytes));
  }
}

size_t read_some(int fd, unsigned char* buf, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, buf, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) die("read");
    return static_cast<size_t>(got);
  }
}

void write_all(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) die("write");
    p += put;
    n -= static_cast<size_t>(put);
  }
}

// Output in whole blocks; the last write of a file may be shorter.
class BlockWriter {
 public:
  explicit BlockWriter(size_t block) : block_(block), buf_(block) {}
  // Starts a new file.
  void start(int fd) {
    fd_ = fd;
    used_ = 0;
  }
  void put(const unsigned char* p, size_t n) {
    while (n > 0) {
      const size_t take = n < block_ - used_ ? n : block_ - used_;
      std::memcpy(buf_.data() + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ == block_) {
        write_all(fd_, buf_.data(), block_);
        used_ = 0;
      }
    }
  }
  void finish() {
    if (used_ > 0) write_all(fd_, buf_.data(), used_);
    used_ = 0;
  }

 private:
  int fd_ = -1;
  size_t block_;
  std::vector<unsigned char> buf_;
  size_t used_ = 0;
};

struct Pass {
  uint64_t record_bytes;
  uint64_t added_bytes;
};

int run(const char* plan_name, const char* hierarchy_name, const char* index_name, size_t block) {
  std::vector<Pass> passes;
  {
    std::FILE* f = std::fopen(plan_name, "r");
    if (!f) die(plan_name);
    unsigned long long r, a;
    while (std::fscanf(f, "%llu %llu", &r, &a) == 2) passes.push_back({r, a});
    std::fclose(f);
  }
  const int hierarchy = ::open(hierarchy_name, O_RDONLY);
  if (hierarchy < 0) die(hierarchy_name);
  std::vector<unsigned char> record_block(block);
  unsigned char* records = record_block.data();
  size_t records_left = 0;  // bytes read from the hierarchy file and not yet taken by a pass
  std::vector<unsigned char> in_block(block);
  unsigned char* in = in_block.data();
  BlockWriter writer(block);

  std::string previous;
  for (size_t k = 0; k < passes.size(); ++k) {
    // This pass's records, read on from where the last pass stopped.
    uint64_t want = passes[k].record_bytes;
    while (want > 0) {
      if (records_left == 0) {
        records_left = read_some(hierarchy, records, block);
        if (records_left == 0) break;
      }
      const uint64_t take = want < records_left ? want : records_left;
      records_left -= static_cast<size_t>(take);
      want -= take;
    }

    int prev_fd = -1;
    if (!previous.empty()) {
      prev_fd = ::open(previous.c_str(), O_RDONLY);
      if (prev_fd < 0) die(previous);
    }
    const bool last = k + 1 == passes.size();
    const std::string name = last ? index_name : "qzfloor" + std::to_string(k % 2);
    const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) die(name);
    writer.start(out);
    if (prev_fd >= 0) {
      size_t got;
      while ((got = read_some(prev_fd, in, block)) > 0) writer.put(in, got);
    }
    // The bytes this pass adds to the run.
    uint64_t added = passes[k].added_bytes;
    while (added > 0) {
      const size_t take = added < block ? static_cast<size_t>(added) : block;
      writer.put(records, take);
      added -= take;
    }
    // As a builder does: the old run is deleted, then the new one's last bytes are written.
    if (prev_fd >= 0) {
      ::close(prev_fd);
      ::unlink(previous.c_str());
    }
    writer.finish();
    if (::close(out) != 0) die(name);
    previous = name;
  }
  ::close(hierarchy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "plan") == 0) {
    const auto h = read_whole(argv[3]);
    if (std::strcmp(argv[2], "binary") == 0) {
      plan_binary(h);
      return 0;
    }
    if (std::strcmp(argv[2], "text") == 0) {
      plan_text(h);
      return 0;
    }
  }
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "run") == 0) {
    const unsigned long block = argc == 6 ? std::strtoul(argv[5], nullptr, 10) : kBlock;
    if (block > 0) return run(argv[2], argv[3], argv[4], block);
  }
  std::fprintf(stderr,
               "usage: index_floor plan binary|text HIERARCHY > PLAN\n"
               "       index_floor run PLAN HIERARCHY INDEX [BLOCK_BYTES]\n");
  return 2;
}
