#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/file_system_wrapper.h"
#include "common/signal_cleanup.h"

// An interrupt must not leave a cut run behind. While a builder writes a temporary run, that
// run is partial; when a signal ends the program then (see common/signal_cleanup.h, installed
// by the program's main), the run is deleted first. Runs that were written whole stay, as at
// every ending with status 10. The index file needs no watching here: it is written under a
// temporary name that the file layer itself deletes on a signal (FileSystem::replace).
//
// Every file created through this layer (emptied or made new) counts as partial from its
// creation (signals are held back while it is created and registered, so no moment passes in
// which it exists unregistered) until its writer is closed without error or the file is
// removed. Nothing else holds the signals back: the handler's registry is changed in single
// steps a signal finds made or not (a file forgotten only after it was closed whole or
// deleted), so a signal that comes while a run's last bytes go out finds it still partial.
namespace qz {

class InterruptCleanupFileSystem : public FileSystemWrapper {
 public:
  explicit InterruptCleanupFileSystem(FileSystem& inner) : FileSystemWrapper(inner) {}

  std::unique_ptr<WriteFile> create(const std::string& name) override;
  // A file appended to (it held bytes before, so it is never deleted), a replacing file (it
  // looks after itself), a file read or asked about: passed through unwatched.
  std::unique_ptr<WriteFile> create_new(const std::string& name) override;
  std::unique_ptr<WriteFile> create_new_exact(const std::string& name) override;
  bool remove(const std::string& name) override;

  // Deletes the files being written, as the signal handler would, for an ending that does not
  // come through a signal; nothing happens when no file is being written.
  void remove_file_being_written();

  // The file whose writer closed whole no longer counts as partial.
  void written_whole(const std::string& path);

 private:
  using Partial = std::map<std::string, CleanupPath>;  // by path on disk

  // Creates the file and registers the path `path_of` gives for it once it is made.
  template <class Create, class PathOf>
  std::unique_ptr<WriteFile> watched(Create create, PathOf path_of);
  // The partial file the name leads to, or end().
  Partial::iterator find_partial(const std::string& name);
  Partial partial_;
};

}  // namespace qz
