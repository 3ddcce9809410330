#include "common/name_beside.h"

#include <unistd.h>

namespace qz {

std::string name_beside(const std::string& path, std::string_view suffix, size_t name_max) {
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t length = path.size() - start;
  // No limit, room enough, or a name that does not fit even alone (it cannot be made anyway).
  if (name_max == 0 || length + suffix.size() <= name_max || length > name_max ||
      suffix.size() >= name_max) {
    return path + std::string(suffix);
  }
  size_t keep = name_max - suffix.size();
  // A byte 10xxxxxx continues a UTF-8 character: cutting before it would split the character.
  size_t whole = keep;
  while (whole > 0 && (static_cast<unsigned char>(path[start + whole]) & 0xC0) == 0x80) --whole;
  if (whole > 0) keep = whole;
  return path.substr(0, start + keep) + std::string(suffix);
}

size_t folder_name_max(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : 0;
}

}  // namespace qz
