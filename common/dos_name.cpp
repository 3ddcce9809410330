#include "dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace qz {
namespace {

bool exists_no_follow(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool equal_ignoring_ascii_case(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

std::vector<std::string> split_components(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Candidate folders that are the same folder lead on to the same paths, and every candidate
// has the same length (only letter case differs between them), so of those only the one that
// sorts first can begin the result. Keeping it alone keeps the search from doubling at every
// component whose name two folders share regardless of case ("a/../a/../...").
std::vector<std::string> one_path_per_folder(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  std::set<std::pair<dev_t, ino_t>> seen;
  std::vector<std::string> kept;
  for (std::string& p : paths) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
    kept.push_back(std::move(p));
  }
  return kept;
}

}  // namespace

std::string dos_to_posix(const std::string& name) {
  std::string out = name;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<std::string> find_dos_file(const std::string& name) {
  const std::string posix = dos_to_posix(name);
  if (posix.empty()) return std::nullopt;
  if (exists_no_follow(posix)) return posix;

  const std::vector<std::string> parts = split_components(posix);
  if (parts.empty()) return std::nullopt;
  // Candidate directories so far, as they will appear in the result ("" = current directory).
  std::vector<std::string> found = {posix[0] == '/' ? std::string("/") : std::string()};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    std::vector<std::string> next;
    for (const std::string& dir : found) {
      if (part == "." || part == "..") {
        std::string p = join(dir, part);
        if (exists_no_follow(p)) next.push_back(p);
        continue;
      }
      DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
      if (d == nullptr) continue;
      while (struct dirent* e = ::readdir(d)) {
        if (!equal_ignoring_ascii_case(part, e->d_name)) continue;
        std::string p = join(dir, e->d_name);
        if (!last) {
          struct stat st;
          if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        }
        next.push_back(p);
      }
      ::closedir(d);
    }
    if (next.empty()) return std::nullopt;
    found = last ? std::move(next) : one_path_per_folder(std::move(next));
  }
  return *std::min_element(found.begin(), found.end());
}

std::string resolve_dos_name(const std::string& name) {
  if (auto found = find_dos_file(name)) return *found;
  // A new file: its directories may still differ in case from the name as built.
  const std::string posix = dos_to_posix(name);
  const size_t slash = posix.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return posix;
  if (auto dir = find_dos_file(posix.substr(0, slash))) return *dir + posix.substr(slash);
  return posix;
}

}  // namespace qz
