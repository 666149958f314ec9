// POSIX: names of any length, reached one folder at a time where the system
// takes none so long in one call. Shared by the POSIX platform files only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace trellim::platform::posix {

// A folder walked through, never read: O_PATH where the system has it, so
// that a folder one may enter but not list can be passed.
#ifdef O_PATH
inline constexpr int passing_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
inline constexpr int passing_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Where the system reaches a name: `rest()` taken against the folder
// `folder()`. A name that the system takes in one call stays whole, against
// the current folder. A longer one is walked one folder at a time, and
// `folder()` is then the last folder on the way, held open while this lives.
class located {
 public:
  explicit located(const std::string& name);
  ~located() {
    if (owned_) {
      (void)close(folder_);
    }
  }
  located(const located&) = delete;
  located& operator=(const located&) = delete;

  // False when a folder on the way could not be opened; error() says why.
  [[nodiscard]] bool reached() const { return error_ == 0; }
  [[nodiscard]] int error() const { return error_; }
  [[nodiscard]] int folder() const { return folder_; }
  [[nodiscard]] const char* rest() const { return rest_.c_str(); }

 private:
  int folder_ = AT_FDCWD;
  bool owned_ = false;
  int error_ = 0;
  std::string rest_;
};

// fstatat() on a located name.
int stat_at(const located& where, struct stat& info, int flags);

// The folder part of `name`, "." when it has none.
std::string folder_of(const std::string& name);

// Opens the folder `name` with `flags` added to O_DIRECTORY; -1 on failure.
int open_folder(const std::string& name, int flags);

}  // namespace trellim::platform::posix
