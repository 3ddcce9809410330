#pragma once

#include <istream>

#include "generator/display/null_display.h"

namespace qz {

// The display service of a run without a terminal: nothing is drawn, and keys are bytes read
// from an input stream (standard input). The end of the input counts as a key, and as
// ESCAPE in the alert's wait, so a run never waits for input that cannot come.
class HeadlessDisplay : public NullDisplay {
 public:
  explicit HeadlessDisplay(std::istream& keys) : keys_(keys) {}

  bool wait_for_button(int row, int column) override;
  void wait_for_key() override;

 private:
  std::istream& keys_;
};

}  // namespace qz
