/*
 * Gives icon names without an extension one whose case follows the name's last character.
 */
#include "common/icon_file_name.h"

namespace qz {

std::string complete_icon_file_name(const std::string& name) {
  if (name.empty()) return name;
  const size_t last = name.find_last_of("./\\");
  // The last separator decides: in "A.B\LOGO" it is the backslash, so the dot belongs to the
  // folder and the result is "A.B\LOGO.PCC".
  if (last != std::string::npos && name[last] == '.') return name;
  const char end = name.back();
  return name + (end >= 'A' && end <= 'Z' ? ".PCC" : ".pcc");
}

}  // namespace qz
