#include "common/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "common/name_beside.h"

namespace qz::testing {
namespace {

class MemoryReadFile : public ReadFile {
 public:
  explicit MemoryReadFile(std::string data) : data_(std::move(data)) {}
  size_t read(void* buf, size_t n) override {
    if (pos_ >= data_.size()) return 0;
    size_t take = std::min<uint64_t>(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, take);
    pos_ += take;
    return take;
  }
  bool seek(uint64_t pos) override {
    pos_ = pos;
    return true;
  }
  uint64_t tell() const override { return pos_; }
  uint64_t size() override { return data_.size(); }

 private:
  std::string data_;
  uint64_t pos_ = 0;
};

// Writes into the file itself, or, for a file that replaces another, into bytes of its own
// that commit() puts in place of the file's.
class MemoryWriteFile : public WriteFile {
 public:
  MemoryWriteFile(MemoryFileSystem& fs, std::string name, bool replacing)
      : fs_(fs), name_(std::move(name)), replacing_(replacing) {}
  ~MemoryWriteFile() override { close(); }
  bool write(const void* buf, size_t n) override {
    if (closed_) return false;
    (replacing_ ? staged_ : fs_.files[name_]).append(static_cast<const char*>(buf), n);
    return true;
  }
  bool close() override {
    if (!closed_) fs_.closed.push_back(name_);
    closed_ = true;
    return true;
  }
  bool commit() override {
    close();
    if (replacing_) {
      fs_.calls.push_back("commit " + name_);
      fs_.files[name_] = std::move(staged_);
      replacing_ = false;
    }
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  bool replacing_;
  std::string staged_;
  bool closed_ = false;
};

class FailingWriteFile : public WriteFileWrapper {
 public:
  FailingWriteFile(std::unique_ptr<WriteFile> inner, size_t& writes, size_t fail_at)
      : WriteFileWrapper(std::move(inner)), writes_(writes), fail_at_(fail_at) {}
  bool write(const void* buf, size_t n) override {
    ++writes_;
    if (failed_ || (fail_at_ != 0 && writes_ >= fail_at_)) {
      failed_ = true;
      return false;
    }
    return WriteFileWrapper::write(buf, n);
  }
  bool close() override { return WriteFileWrapper::close() && !failed_; }
  // A file that was not written whole is never moved into place.
  bool commit() override {
    if (failed_) {
      WriteFileWrapper::close();
      return false;
    }
    return WriteFileWrapper::commit();
  }

 private:
  size_t& writes_;
  size_t fail_at_;
  bool failed_ = false;
};

class LoggedWriteFile : public WriteFile {
 public:
  LoggedWriteFile(std::unique_ptr<WriteFile> inner, std::vector<std::string>& writes,
                  std::string name)
      : inner_(std::move(inner)), writes_(writes), name_(std::move(name)) {}
  bool write(const void* b, size_t n) override {
    writes_.push_back(name_);
    return inner_->write(b, n);
  }
  bool close() override { return inner_->close(); }
  bool commit() override { return inner_->commit(); }

 private:
  std::unique_ptr<WriteFile> inner_;
  std::vector<std::string>& writes_;
  std::string name_;
};

}  // namespace

std::unique_ptr<WriteFile> WriteLogFileSystem::create(const std::string& name) {
  auto f = MemoryFileSystem::create(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

std::unique_ptr<WriteFile> WriteLogFileSystem::replace(const std::string& name) {
  auto f = MemoryFileSystem::replace(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

std::unique_ptr<WriteFile> WriteLogFileSystem::create_new(const std::string& name) {
  auto f = MemoryFileSystem::create_new(name);
  if (!f) return f;
  return std::make_unique<LoggedWriteFile>(std::move(f), writes, name);
}

size_t WriteLogFileSystem::nth_write_to(const std::string& name, size_t n) const {
  size_t seen = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (writes[i] == name && ++seen == n) return i + 1;
  }
  return 0;
}

std::unique_ptr<ReadFile> MemoryFileSystem::open_read(const std::string& name) {
  calls.push_back("open_read " + name);
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryReadFile>(it->second);
}

std::unique_ptr<WriteFile> MemoryFileSystem::create(const std::string& name) {
  calls.push_back("create " + name);
  files[name].clear();
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::unique_ptr<WriteFile> MemoryFileSystem::append(const std::string& name) {
  calls.push_back("append " + name);
  files[name];
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::unique_ptr<WriteFile> MemoryFileSystem::replace(const std::string& name) {
  calls.push_back("replace " + name);
  return std::make_unique<MemoryWriteFile>(*this, name, true);
}

std::unique_ptr<WriteFile> MemoryFileSystem::create_new(const std::string& name) {
  calls.push_back("create_new " + name);
  if (files.count(name)) return nullptr;
  files[name];
  return std::make_unique<MemoryWriteFile>(*this, name, false);
}

std::string MemoryFileSystem::name_beside(const std::string& name, std::string_view suffix) {
  return qz::name_beside(name, suffix, name_max);
}

bool MemoryFileSystem::exists(const std::string& name) { return files.count(name) != 0; }

bool MemoryFileSystem::remove(const std::string& name) {
  calls.push_back("remove " + name);
  return files.erase(name) != 0;
}

std::unique_ptr<WriteFile> FailingWriteFileSystem::wrap(std::unique_ptr<WriteFile> file) {
  if (!file) return nullptr;
  return std::make_unique<FailingWriteFile>(std::move(file), writes_, fail_at_);
}

}  // namespace qz::testing
