/*
 * Turns a process number into six characters: 42 with 'a' gives 000042, then a00042.
 */
#include "common/process_number_name.h"

#include <cstdio>
#include <cstdlib>

namespace qz {

std::string process_number_tag(long process_id, char letter) {
  char tag[8];
  std::snprintf(tag, sizeof tag, "%06ld", std::labs(process_id % 1000000));
  if (letter != '\0') tag[0] = letter;
  return std::string(tag, 6);
}

}  // namespace qz
