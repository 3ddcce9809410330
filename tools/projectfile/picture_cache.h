#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The pictures of earlier builds, kept encoded: a build of a project whose picture files have
// not changed takes their PNG files from here instead of decoding and compressing them again.
//
// The cache is a folder of entries, one file per picture file's bytes, named by the key of
// those bytes (64 hex digits and ".qzc"). An entry holds, after a header (the mark
// "QZPICT01", the key, the picture's width and height, the PNG file's size and its SHA-256),
// the PNG file. An entry is used only when all of it checks out; anything else is a damaged
// entry, which is dropped and encoded anew. Entries are written under a temporary name beside
// their own (NAME~PID-N, created exclusively) and moved onto it whole, so a build never sees
// an entry another build is still writing; two builds that write one entry write the same
// bytes. Each use of an entry sets its modification time; when a build has added entries and
// the folder then holds more than its bound, the least recently used entries go until it
// holds no more.
//
// A cache that cannot be read or written costs time only: the pictures are encoded as without
// it, and a warning says so, once.
namespace qz::projectfile {

using PictureKey = std::array<uint8_t, 32>;

// The key of a picture file's bytes: the SHA-256 of a tag that names this encoder and the
// libpng and zlib it runs with, then the bytes, so that an entry serves only the same bytes
// encoded by the same code to the same PNG file.
PictureKey picture_key(const uint8_t* bytes, size_t size);

// What the page carries of a picture.
struct EncodedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> png;  // the PNG file
};

inline constexpr uint64_t kDefaultPictureCacheBytes = 256ull << 20;

class PictureCache {
 public:
  // A cache in `folder` (made when an entry is first stored, with its missing parents) that
  // keeps up to `limit` bytes of entries. An empty folder is no cache: nothing is found or
  // kept.
  PictureCache(std::string folder, uint64_t limit);
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The cache of the environment: the folder qz in $XDG_CACHE_HOME (when it is an absolute
  // path), else in ~/.cache; it keeps $QZ_CACHE_MIB MiB when that is set (a whole number),
  // else 256 MiB.
  static std::unique_ptr<PictureCache> from_environment();

  const std::string& folder() const { return folder_; }
  uint64_t limit() const { return limit_; }

  enum class Found { kYes, kNo, kDamaged };
  // Looks the key's entry up. kYes: `picture` is the entry's, checked, and the entry counts as
  // used now. kNo: there is none. kDamaged: the entry is not whole or not what it says, or
  // cannot be read; it is removed, and `note` says why (a warning for the build to show).
  // Safe to call from several threads at once.
  Found find(const PictureKey& key, EncodedPicture& picture, std::string& note);

  // Keeps the picture as the key's entry. A fault makes a warning (see take_warnings) and
  // leaves the folder as it was. Safe to call from several threads at once.
  void store(const PictureKey& key, const EncodedPicture& picture);

  // When entries were stored: removes the least recently used entries until the folder holds
  // no more than the bound, and temporaries that a build ended without moving (those more than
  // an hour old).
  void trim();

  // The warnings of the cache's faults since the last call, each kind once.
  std::vector<std::string> take_warnings();

  // The entry's file name in the folder.
  static std::string entry_name(const PictureKey& key);

 private:
  void warn_once(std::atomic<bool>& said, const std::string& message);
  bool make_folder();

  const std::string folder_;
  const uint64_t limit_;
  std::atomic<bool> folder_made_{false};
  std::atomic<bool> write_fault_said_{false};
  std::atomic<bool> trim_fault_said_{false};
  std::atomic<bool> stored_{false};
  std::atomic<uint64_t> next_temporary_{0};
  std::mutex warnings_mutex_;
  std::vector<std::string> warnings_;
};

}  // namespace qz::projectfile
