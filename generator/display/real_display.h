#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "generator/display/display_service.h"
#include "generator/display/display_trace.h"
#include "generator/display/headless_display.h"
#include "generator/display/terminal_display.h"

namespace qz {

// The display service of a real run, chosen at start: drawn on the terminal when standard
// input and standard output are both terminals, headless otherwise. When the environment
// variable QZ_DISPLAY_LOG names a file, every call is also appended to it as a trace line.
// Owns the standard output stream that goes with the service.
class RealDisplay {
 public:
  RealDisplay();
  RealDisplay(const RealDisplay&) = delete;
  RealDisplay& operator=(const RealDisplay&) = delete;

  DisplayService& service() { return *service_; }
  std::ostream& out() { return *out_; }
  // Puts the terminal back, when the service holds it, without finishing the service: for an
  // ending that does not go through the service.
  void restore();

 private:
  std::unique_ptr<TerminalDisplay> terminal_;
  std::unique_ptr<HeadlessDisplay> headless_;
  std::unique_ptr<TracingDisplay> tracing_;
  DisplayService* service_ = nullptr;
  std::ostream* out_ = nullptr;
};

}  // namespace qz
