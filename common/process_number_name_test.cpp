/*
 * Checks process_number_tag() against a table of process numbers, letters and expected tags.
 */
#include "common/process_number_name.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(ProcessNumberTag, TheLastSixDigitsZeroPaddedTheFirstALetterWhenGiven) {
  struct Case {
    long process_id;
    char letter;
    const char* tag;
  };
  // 4194304 has seven digits, so its leading 4 is dropped; 1000000 leaves 0, padded to six zeros.
  const Case cases[] = {
      {0, '\0', "000000"},       {7, '\0', "000007"},       {123456, '\0', "123456"},
      {4194304, '\0', "194304"}, {1000000, '\0', "000000"}, {42, 'a', "a00042"},
      {987654, 'z', "z87654"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process_number_tag(c.process_id, c.letter), c.tag) << c.process_id << c.letter;
  }
}

}  // namespace
}  // namespace qz
