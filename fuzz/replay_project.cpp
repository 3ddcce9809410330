// Replays inputs of the project fuzz target outside libFuzzer: every input named on the command
// line is generated in a spawned and in an interactive run, and one line per run tells how it
// ended and what it wrote, printed and showed, each as a 64-bit FNV-1a sum of its bytes. Two
// builds whose listings of one corpus agree wrote the same bytes for every input of it:
//
//   replay_project corpus/project/* > a.txt   (with one build; then with the other)
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/project_run.h"

namespace {

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + '\n';
  return all;
}

void print_run(const std::string& name, const char* kind, const qz::fuzzing::Generation& g) {
  std::printf("%s %s status=%d out=%016llx calls=%016llx", name.c_str(), kind, g.status,
              static_cast<unsigned long long>(fnv1a(g.out)),
              static_cast<unsigned long long>(fnv1a(joined(g.calls))));
  for (const auto& [file, bytes] : g.outputs) {
    std::printf(" %s=%016llx/%zu", file.c_str(), static_cast<unsigned long long>(fnv1a(bytes)),
                bytes.size());
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    const std::vector<std::string> parts = qz::fuzzing::split_parts(data, input.size(), 7);
    const qz::fuzzing::ProjectControl c = qz::fuzzing::project_control(parts[0]);
    const std::string name = argv[i];
    print_run(name, "spawned",
              qz::fuzzing::generate(parts, c.fragment_a, c.fragment_b, true, false));
    print_run(name, "interactive",
              qz::fuzzing::generate(parts, c.fragment_a, c.fragment_b, false, c.debug));
  }
  return 0;
}
