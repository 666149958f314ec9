// POSIX: names of any length (see platform_posix_names.h).
#include "platform_posix_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform.h"

namespace trellim::platform::posix {

located::located(const std::string& name) : rest_(name) {
  // PATH_MAX counts the ending null, so only names up to PATH_MAX - 1 bytes stay whole. An empty
  // name also returns here, which keeps front() below valid.
  if (name.size() < PATH_MAX) {
    return;
  }
  std::string::size_type start = 0;
  if (name.front() == '/') {
    folder_ = open("/", passing_flags);
    if (folder_ < 0) {
      error_ = errno;
      return;
    }
    owned_ = true;
    start = 1;
  }
  for (std::string::size_type slash = name.find('/', start); slash != std::string::npos;
       slash = name.find('/', start)) {
    // Empty parts, as in "a//b", name no folder.
    if (slash > start) {
      const int next = openat(folder_, name.substr(start, slash - start).c_str(), passing_flags);
      if (next < 0) {
        error_ = errno;
        return;
      }
      // The next folder is opened relative to this one, so this closes only afterwards; the
      // initial AT_FDCWD is not owned and never closed.
      if (owned_) {
        (void)close(folder_);
      }
      folder_ = next;
      owned_ = true;
    }
    start = slash + 1;
  }
  // After a trailing slash nothing is left, and "." then names the last folder itself.
  rest_ = start < name.size() ? name.substr(start) : ".";
}

int stat_at(const located& where, struct stat& info, int flags) {
  if (!where.reached()) {
    // Callers read errno, so a failed walk reports like a failed fstatat().
    errno = where.error();
    return -1;
  }
  return fstatat(where.folder(), where.rest(), &info, flags);
}

std::string folder_of(const std::string& name) {
  // The slash stays: "a/b" gives "a/", and "/b" gives "/".
  const std::string::size_type end = folder_length(name);
  return end == 0 ? std::string(".") : name.substr(0, end);
}

int open_folder(const std::string& name, int flags) {
  const located where(name);
  if (!where.reached()) {
    errno = where.error();
    return -1;
  }
  // The caller owns the returned descriptor, which outlives `where`.
  return openat(where.folder(), where.rest(), flags | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace trellim::platform::posix
