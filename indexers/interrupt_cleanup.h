#pragma once

#include <memory>
#include <string>

#include "common/file_system_wrapper.h"

// An interrupt must not leave a cut index file behind. While a builder writes its index file or
// a temporary run, that file is partial; when SIGINT, SIGTERM, SIGHUP or SIGQUIT stops the
// program then, the file is deleted first and the signal then takes its usual course with its
// default action (the program ends killed by it: status 128 + signal in the shell). Runs that
// were written whole stay, as at every ending with status 10. A signal ignored when the program
// started stays ignored.
//
// The file layer below records which file is being written: every file created through it
// (emptied or made new) counts as partial from its creation (signals are held back while it is
// created and recorded, so no moment passes in which it exists unrecorded) until its writer is
// closed without error or the file is removed.
namespace qz {

class InterruptCleanupFileSystem : public FileSystemWrapper {
 public:
  // Installs the signal handlers; the destructor puts the previous ones back.
  explicit InterruptCleanupFileSystem(FileSystem& inner);
  ~InterruptCleanupFileSystem() override;
  InterruptCleanupFileSystem(const InterruptCleanupFileSystem&) = delete;
  InterruptCleanupFileSystem& operator=(const InterruptCleanupFileSystem&) = delete;

  std::unique_ptr<WriteFile> create(const std::string& name) override;
  // A file appended to (it held bytes before, so it is never deleted), read or asked about
  // passes through unwatched.
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  bool remove(const std::string& name) override;

  // The path the signal handler would delete now; empty when no file is being written.
  static std::string file_being_written();
  // Deletes the file being written, as the signal handler would, for an ending that does not
  // come through a signal; nothing happens when no file is being written.
  void remove_file_being_written();

 private:
  template <class Create>
  std::unique_ptr<WriteFile> watched(const std::string& name, Create create);
};

}  // namespace qz
