#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/picture_cache.h"

// The pictures of a page, decoded and encoded on every processor the program may use: each
// picture file's bytes become the PNG file the page carries (or the reason it cannot carry
// one), taken from the cache of encoded pictures when it holds them and kept there when not.
// What a picture becomes does not depend on how many pictures are encoded at once, nor on the
// order in which they are done.
namespace qz::projectfile {

// One picture file on its way to the page.
struct PictureJob {
  std::string name;           // as the records name it
  std::vector<uint8_t> file;  // the file's bytes; released once the picture is done
  // Set when it is done:
  bool encoded = false;
  EncodedPicture picture;
  std::string fault;       // when not encoded: "cannot be decoded: WHY" or "cannot be encoded"
  std::string cache_note;  // a damaged entry of the cache met on the way, or ""
  std::string lines;       // what the caller's finishing made of it
  bool done = false;       // read and written under the encoder's lock
};

// What the caller makes of a job once it is encoded (or not), on the thread that encoded it.
using PictureFinishing = std::function<void(PictureJob&)>;

// What a picture is decoded and encoded in, kept from one picture to the next.
struct PictureScratch {
  RgbPicture pixels;
  std::vector<uint8_t> lines;
  std::vector<uint8_t> png;
};

// Does the job on the calling thread (without setting `done`).
void encode_picture(PictureJob& job, PictureCache* cache, PictureScratch& scratch);

// The number of processors the program may run on (at least 1).
unsigned available_processors();

class PictureEncoder {
 public:
  // `threads` pictures are encoded at once (0: available_processors()); with one, each is
  // encoded by add() itself, on the calling thread.
  PictureEncoder(PictureCache* cache, unsigned threads, PictureFinishing finish);
  // Pictures handed over and not started are dropped; those being encoded are finished.
  ~PictureEncoder();
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  // Hands the job over; it must stay where it is until it is done. While twice as many jobs
  // as threads are handed over and not done, waits for one of them to be done first, so
  // that only so many picture files are held at once.
  void add(PictureJob* job);
  bool is_done(const PictureJob* job);
  // Waits until the job is done. A fault of the program met in another job (no memory left)
  // is thrown here.
  void wait(const PictureJob* job);

 private:
  void work();

  void encode(PictureJob& job, PictureScratch& scratch);

  PictureCache* const cache_;
  const PictureFinishing finish_;
  PictureScratch own_scratch_;  // with one thread
  size_t window_ = 0;
  std::mutex mutex_;
  std::condition_variable handed_over_, finished_;
  std::deque<PictureJob*> queue_;
  size_t not_done_ = 0;
  bool stopping_ = false;
  std::exception_ptr fault_;
  std::vector<std::thread> threads_;
};

}  // namespace qz::projectfile
