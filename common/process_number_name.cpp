#include "common/process_number_name.h"

namespace qz {

std::string process_number_tag(long process_id, char letter) {
  long digits = process_id % 1000000;
  if (digits < 0) digits = -digits;
  std::string tag = "000000";
  for (size_t i = tag.size(); i > 0; --i) {
    tag[i - 1] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  if (letter != '\0') tag[0] = letter;
  return tag;
}

}  // namespace qz
