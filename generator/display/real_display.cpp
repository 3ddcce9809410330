/*
 * Builds the service from the inside out: terminal or headless first, then the optional trace
 * around it. service_ ends at the outermost object, while out_ stays with the inner one.
 */
#include "generator/display/real_display.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace qz {

RealDisplay::RealDisplay() {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    terminal_ = std::make_unique<TerminalDisplay>(STDIN_FILENO, STDOUT_FILENO);
    service_ = terminal_.get();
    out_ = &terminal_->out();
  } else {
    headless_ = std::make_unique<HeadlessDisplay>(std::cin);
    service_ = headless_.get();
    out_ = &std::cout;
  }
  const char* log = std::getenv("QZ_DISPLAY_LOG");
  // An empty value counts as unset.
  if (log && *log) {
    if (TracingDisplay::LineSink sink = append_lines_to_file(log)) {
      tracing_ = std::make_unique<TracingDisplay>(*service_, std::move(sink));
      service_ = tracing_.get();
    }
  }
}

// Reaches the terminal past the trace, so no line is logged.
void RealDisplay::restore() {
  if (terminal_) terminal_->restore();
}

}  // namespace qz
