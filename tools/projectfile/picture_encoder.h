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

#include "tools/projectfile/data_file.h"
#include "tools/projectfile/picture_cache.h"

// The pictures of a page, read, decoded and encoded on every processor the program may use:
// each picture file's bytes become the PNG file the page carries (or the reason it cannot
// carry one), taken from the cache of encoded pictures when it holds them and kept there when
// not. What a picture becomes does not depend on how many pictures are encoded at once, nor
// on the order in which they are done.
//
// The memory the pictures being encoded take is bounded: a picture is counted, before its file
// is read, as a file of kPictureReadBytes; once read, as three times its file (the file, the
// cache's entry and its lines); and when it is to be decoded, with what its header says it
// takes (its file, its pixels, its lines unpacked, its PNG file and the compressor's state).
// A picture waits while the others being encoded take the bound already; one picture at a
// time is always encoded, whatever it takes. (A file larger than kPictureReadBytes is held
// while it waits to be counted.)
namespace qz::projectfile {

// One picture file on its way to the page.
struct PictureJob {
  std::string name;           // as the records name it
  std::string path;           // where its file is read from
  std::vector<uint8_t> file;  // the file's bytes, once read; released once the picture is done
  // Set when it is done:
  DataFileResult read = DataFileResult::kRead;  // only a file that was read is encoded
  bool encoded = false;
  EncodedPicture picture;
  std::string fault;       // when not encoded: "cannot be decoded: WHY" or "cannot be encoded"
  std::string cache_note;  // a damaged entry of the cache met on the way, or ""
  std::string lines;       // what the caller's finishing made of it
  // The encoder's own, under its lock:
  bool done = false;
  size_t working_bytes = 0;
};

// Reads a job's file (its path) into the bytes; called on several threads at once.
using PictureReading =
    std::function<DataFileResult(const std::string& path, std::vector<uint8_t>&)>;

// What the caller makes of a job once it is encoded (or not), on the thread that encoded it.
using PictureFinishing = std::function<void(PictureJob&)>;

// The memory encoding the job's picture takes, as far as its file tells.
size_t picture_working_bytes(const PictureJob& job);

// The number of processors the program may run on (at least 1).
unsigned available_processors();

// The bound of the memory the pictures being encoded take, unless a larger one is set.
inline constexpr size_t kPictureWorkingBytes = 6u << 20;
// What a picture's file is counted as before it is read.
inline constexpr size_t kPictureReadBytes = 256u << 10;

class PictureEncoder {
 public:
  // `threads` pictures are read and encoded at once at most (0: available_processors()); with
  // one, each is done by add() itself, on the calling thread.
  PictureEncoder(PictureCache* cache, unsigned threads, PictureReading read,
                 PictureFinishing finish);
  // Pictures handed over and not started are dropped; those being encoded are finished.
  ~PictureEncoder();
  PictureEncoder(const PictureEncoder&) = delete;
  PictureEncoder& operator=(const PictureEncoder&) = delete;

  // Hands the job over; it must stay where it is until it is done. Waits for jobs to be done
  // first while twice as many jobs as threads are not done.
  void add(PictureJob* job);
  // A fault of the program met in a job (no memory left, a build ended while a file was read)
  // is thrown by is_done and wait from the moment it is met.
  bool is_done(const PictureJob* job);
  // Waits until the job is done.
  void wait(const PictureJob* job);
  // The bound of the memory the pictures being encoded take (never below
  // kPictureWorkingBytes).
  void set_working_bytes(size_t bytes);

 private:
  // Reads and encodes the job; with `counted`, its memory is counted against the bound.
  void encode(PictureJob& job, bool counted);
  // Counts `bytes` for the job instead of what it is counted with; waits while more is asked
  // for than the others leave of the bound (counting nothing for it meanwhile).
  void count(PictureJob& job, size_t bytes);
  void work();

  PictureCache* const cache_;
  const PictureReading read_;
  const PictureFinishing finish_;
  size_t window_ = 0;
  std::mutex mutex_;
  // A job handed over, a job done, memory given back or a larger bound.
  std::condition_variable handed_over_, finished_, counted_;
  size_t counting_waits_ = 0;  // threads that wait in count()
  std::deque<PictureJob*> queue_;
  size_t not_done_ = 0;
  size_t working_bytes_ = 0;  // counted for the jobs being done
  size_t bound_ = kPictureWorkingBytes;
  bool stopping_ = false;
  std::exception_ptr fault_;
  std::vector<std::thread> threads_;
};

}  // namespace qz::projectfile
