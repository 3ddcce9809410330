/*
 * Serves the latest page over HTTP and tells open browsers when it changes. start() sets up the
 * handlers, binds the port and runs the listener on a thread of its own, while publish_page() and
 * publish_failure() change the shared state under mutex_ and wake the event streams through
 * changed_. Each stream compares the generation its browser asked with, and the last failure it
 * sent, with the current ones. stop() ends the streams, then the server, then joins the thread.
 */
#include "tools/projectfile/preview_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "common/signal_cleanup.h"
#include "tools/projectfile/live_reload.h"

namespace qz::projectfile {
namespace {

// How often an idle event stream sends a comment, so that a page that has gone is noticed.
constexpr auto kKeepAlive = std::chrono::seconds(10);

// The same address gives a new page after each publish, so a stored copy could bring back an old
// one.
void no_store(httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
}

}  // namespace

PreviewServer::PreviewServer() : server_(std::make_unique<httplib::Server>()) {
  page_ = waiting_page(0);
}

PreviewServer::~PreviewServer() { stop(); }

int PreviewServer::start(const std::string& host, int port, std::string& error) {
  httplib::Server& server = *server_;
  // SO_REUSEADDR alone: a port another program listens on is refused, never shared.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // A stop does not wait long for a browser's idle connection.
  server.set_keep_alive_timeout(1);
  // Runs before any route: a request whose Host is not exactly one of allowed_hosts_, port
  // included, gets a 403.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::string host_header = req.get_header_value("Host");
    if (std::find(allowed_hosts_.begin(), allowed_hosts_.end(), host_header) !=
        allowed_hosts_.end()) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 403;
    res.set_content("Forbidden\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto page = [this](const httplib::Request&, httplib::Response& res) {
    // Copied under the lock, so that publishing never waits for a response being sent.
    std::string body;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      body = page_;
    }
    no_store(res);
    res.set_content(body, "text/html");
  };
  server.Get("/", page);
  server.Get("/index.html", page);
  server.Get("/_qz/events", [this](const httplib::Request& req, httplib::Response& res) {
    // A missing or non-numeric value counts as 0, so any generation above 0 leads to a reload at
    // once.
    uint64_t since = 0;
    if (req.has_param("since"))
      since = std::strtoull(req.get_param_value("since").c_str(), nullptr, 10);
    no_store(res);
    // The provider is called again for each event, so what this stream has sent must live outside
    // a single call. Once failure 3 is sent, the stream stays quiet until failure_ becomes 4.
    auto failure_sent = std::make_shared<uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream", [this, since, failure_sent](size_t, httplib::DataSink& sink) {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait_for(lock, kKeepAlive, [&] {
            return stopping_ || generation_ > since || (failed_ && failure_ != *failure_sent);
          });
          if (stopping_) return false;
          std::string event;
          // A newer page goes before a failure: the browser's next stream starts with nothing sent
          // and gets the failure then.
          if (generation_ > since) {
            event = "event: reload\ndata: " + std::to_string(generation_) + "\n\n";
          } else if (failed_ && failure_ != *failure_sent) {
            *failure_sent = failure_;
            // As JSON, line breaks within the messages are escaped and the event's data stays on
            // one line.
            event = "event: failed\ndata: " + nlohmann::json(messages_).dump() + "\n\n";
          } else {
            event = ": still here\n\n";
          }
          const bool reload = generation_ > since;
          // A slow browser must not hold the lock that publishing and the other streams need.
          lock.unlock();
          if (!sink.write(event.data(), event.size())) return false;
          if (reload) {
            sink.done();
            return true;
          }
          return true;
        });
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 404) res.set_content("Not found\n", "text/plain");
  });

  const int bound = port == 0                         ? server.bind_to_any_port(host)
                    : server.bind_to_port(host, port) ? port
                                                      : -1;
  if (bound < 0) {
    error = port == 0 ? "no free port on " + host
                      : "port " + std::to_string(port) + " on " + host +
                            " is in use or cannot be listened on";
    return -1;
  }
  const std::string where = ":" + std::to_string(bound);
  // Filled in before the listening thread starts, as the handler reads it without a lock. Port
  // 8080 allows "localhost:8080", for example.
  allowed_hosts_ = {host + where, "localhost" + where, "127.0.0.1" + where, "[::1]" + where};
  {
    // The server's threads take no signal: a signal is for the main thread, which ends a
    // rebuild under way and the program.
    const SignalsHeld held;
    thread_ = std::thread([&server] { server.listen_after_bind(); });
  }
  return bound;
}

void PreviewServer::publish_page(const std::string& page) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Raised first, so that the page is made with its own number; a browser asking with the number
    // before would be told to reload again.
    ++generation_;
    page_ = with_live_reload(page, generation_);
    failed_ = false;
    messages_.clear();
  }
  changed_.notify_all();
}

void PreviewServer::publish_failure(const std::vector<std::string>& messages) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A count rather than a flag, so that two failures in a row are both reported. page_ stays as
    // it is and goes on being served.
    ++failure_;
    failed_ = true;
    messages_ = messages;
  }
  changed_.notify_all();
}

void PreviewServer::stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Woken before the server is stopped, as a stream could otherwise sleep for up to kKeepAlive and
  // hold up the join.
  changed_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace qz::projectfile
