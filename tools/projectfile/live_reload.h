#pragma once

#include <cstdint>
#include <string>

// What `projectfile serve` adds to the page it serves, and only to that copy: a small script
// that listens to the preview's events (/_qz/events) and reloads the page when a rebuild has
// worked (the screen in the address's fragment is kept), or shows the messages of a rebuild
// that failed over the page until the next one works. When the page carries a
// Content-Security-Policy, the script's own SHA-256 hash is added to its script-src and
// 'self' to its connect-src; nothing else of the policy changes.
namespace qz::projectfile {

// The page with the live-reload script; `generation` numbers the build the page comes from,
// so that a rebuild finished while the page loads is not missed.
std::string with_live_reload(const std::string& page, uint64_t generation);

// A page to serve while no build has worked yet: it says so, and reloads at the first that does.
std::string waiting_page(uint64_t generation);

}  // namespace qz::projectfile
