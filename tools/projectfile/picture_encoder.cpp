#include "tools/projectfile/picture_encoder.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include "tools/projectfile/pcx_picture.h"
#include "tools/projectfile/png_image.h"

namespace qz::projectfile {

namespace {

// What the compressor (zlib's window, hash chains and pending output) and libpng take while a
// picture is written, with room to spare.
constexpr size_t kCompressorBytes = 384u << 10;

// What the allocator keeps of what is freed while the pictures are encoded.
constexpr size_t kKeptFreeBytes = 4u << 20;

}  // namespace

size_t picture_working_bytes(const PictureJob& job) {
  PcxSize pcx;
  if (!pcx_size(job.file.data(), job.file.size(), pcx)) return job.file.size();
  const uint64_t pixels = uint64_t{pcx.width} * pcx.height * 3;
  // The file, its lines unpacked, its pixels, the room its PNG file is written into.
  return static_cast<size_t>(job.file.size() + pcx.line_bytes + 2 * pixels + kCompressorBytes);
}

unsigned available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

PictureEncoder::PictureEncoder(PictureCache* cache, unsigned threads, PictureReading read,
                               PictureFinishing finish)
    : cache_(cache), read_(std::move(read)), finish_(std::move(finish)) {
  if (threads == 0) threads = available_processors();
  if (threads <= 1) return;
  window_ = 2 * static_cast<size_t>(threads);
#ifdef __GLIBC__
  // Each thread allocates from a heap of its own, as one heap for all of them would make them
  // wait for each other at every allocation. What a picture frees stays with its heap for the
  // next picture instead of going back to the system and being asked for again: up to
  // kKeptFreeBytes at the top of each heap, and blocks of up to that size are taken from the
  // heaps rather than mapped one by one. It goes back to the system once the pictures are done.
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes));
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kKeptFreeBytes));
#endif
  // The threads take no signals: those that end a build reach the thread that runs it, which
  // looks at them between its steps.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (...) {
    // Fewer threads than asked for (the system has no more): those there are do the work.
    if (threads_.empty()) window_ = 0;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PictureEncoder::~PictureEncoder() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  handed_over_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PictureEncoder::encode(PictureJob& job, bool counted) {
  if (counted) count(job, kPictureReadBytes);
  job.read = read_(job.path, job.file);
  if (job.read != DataFileResult::kRead) {
    std::vector<uint8_t>().swap(job.file);
  } else {
    PictureKey key{};
    bool found = false;
    if (cache_ != nullptr) {
      // The file, the cache's entry of about its size and the lines made of it.
      if (counted) count(job, 3 * job.file.size());
      key = picture_key(job.file.data(), job.file.size());
      found = cache_->find(key, job.picture, job.cache_note) == PictureCache::Found::kYes;
    }
    if (found) {
      job.encoded = true;
      std::vector<uint8_t>().swap(job.file);
    } else {
      if (counted) count(job, picture_working_bytes(job));
      // Made for this picture and gone with it, so that what a thread holds is what its
      // picture takes.
      RgbPicture pixels;
      std::vector<uint8_t> png;
      std::string why;
      size_t size = 0;
      const bool decoded = decode_pcx(job.file.data(), job.file.size(), pixels, why);
      std::vector<uint8_t>().swap(job.file);  // the pixels are all that is needed from here on
      if (!decoded) {
        job.fault = "cannot be decoded: " + why;
      } else if (!encode_png(pixels, png, size)) {
        job.fault = "cannot be encoded";
      } else {
        job.picture.width = pixels.width;
        job.picture.height = pixels.height;
        job.picture.png.assign(png.begin(), png.begin() + static_cast<ptrdiff_t>(size));
        job.encoded = true;
        if (cache_ != nullptr) cache_->store(key, job.picture);
      }
    }
  }
  if (finish_) finish_(job);
}

void PictureEncoder::count(PictureJob& job, size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t before = job.working_bytes;
  working_bytes_ -= before;
  job.working_bytes = 0;
  const auto fits = [this, bytes] {
    return working_bytes_ == 0 || working_bytes_ + bytes <= bound_;
  };
  if (!fits()) {
    // What it gives back while it waits may let another go on.
    if (before > 0 && counting_waits_ > 0) counted_.notify_all();
    ++counting_waits_;
    counted_.wait(lock, fits);
    --counting_waits_;
  } else if (bytes < before && counting_waits_ > 0) {
    counted_.notify_all();
  }
  working_bytes_ += bytes;
  job.working_bytes = bytes;
}

void PictureEncoder::add(PictureJob* job) {
  if (threads_.empty()) {
    encode(*job, false);
    job->done = true;
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return not_done_ < window_; });
    queue_.push_back(job);
    ++not_done_;
  }
  handed_over_.notify_one();
}

void PictureEncoder::set_working_bytes(size_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes <= bound_) return;
    bound_ = bytes;
  }
  counted_.notify_all();
}

bool PictureEncoder::is_done(const PictureJob* job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fault_) std::rethrow_exception(fault_);
  return job->done;
}

void PictureEncoder::wait(const PictureJob* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [this, job] { return job->done || fault_; });
  if (fault_) std::rethrow_exception(fault_);
}

void PictureEncoder::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_over_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    PictureJob* job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    std::exception_ptr fault;
    try {
      encode(*job, true);
    } catch (...) {
      fault = std::current_exception();
    }
    lock.lock();
    if (fault && !fault_) fault_ = fault;
    job->done = true;
    --not_done_;
    working_bytes_ -= job->working_bytes;
    job->working_bytes = 0;
    if (counting_waits_ > 0) counted_.notify_all();
    finished_.notify_all();
  }
}

}  // namespace qz::projectfile
