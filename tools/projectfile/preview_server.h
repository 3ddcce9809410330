#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// The HTTP side of `projectfile serve`: serves the last good page at "/" (and "/index.html")
// with its live-reload script, and the preview's events at "/_qz/events" as server-sent events
// ("reload" when a newer page stands, "failed" with the messages of a rebuild that did not
// work). Nothing else is served: every other path is 404, and there is no listing. A request
// whose Host is not the address the preview was started on is refused (403), so that a page of
// another site cannot reach the preview through a name that leads to this machine.
namespace qz::projectfile {

class PreviewServer {
 public:
  PreviewServer();
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // Binds `host`:`port` (0: a free port) and starts serving in a thread of its own, which takes
  // no signal. Returns the port, or -1 with `error` set when the address cannot be bound.
  int start(const std::string& host, int port, std::string& error);
  // A new good page: served from now on, and every open page reloads.
  void publish_page(const std::string& page);
  // A rebuild that failed: the last good page stays; open pages show the messages.
  void publish_failure(const std::vector<std::string>& messages);
  // Stops serving, ends every open event stream, and waits for the thread.
  void stop();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::vector<std::string> allowed_hosts_;

  // Guarded by mutex_, changed by the publishing thread, read by the server's threads.
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;  // the build the page comes from
  std::string page_;
  uint64_t failure_ = 0;  // counts failed rebuilds; the last one's messages below
  bool failed_ = false;
  std::vector<std::string> messages_;
  bool stopping_ = false;
};

}  // namespace qz::projectfile
