// POSIX side of what a collection needs beside the run's own files: a
// folder read with what each entry is, folders made, scratch files, and
// whether standard error is a terminal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "platform_posix_names.h"

namespace trellim::platform {

namespace {

using posix::located;
using posix::open_folder;
using posix::stat_at;

// What a failed call's `error` means for a folder, in the report's words.
std::string reason_of(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOENT:
      return "not found";
    case ENOTDIR:
      return "not a folder";
    case ELOOP:
      return "a loop of symbolic links";
    default:
      return std::strerror(error);
  }
}

file_identity identity_of(const struct stat& info) {
  return file_identity{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

char folder_separator() {
  return '/';
}

bool read_folder(const std::string& name, std::vector<folder_entry>& entries, std::string& reason) {
  entries.clear();
  const int fd = open_folder(name, O_RDONLY);
  if (fd < 0) {
    reason = reason_of(errno);
    return false;
  }
  DIR* const listing = fdopendir(fd);
  if (listing == nullptr) {
    reason = reason_of(errno);
    (void)close(fd);
    return false;
  }
  errno = 0;
  // cppcheck-suppress readdirCalled ; the program has one thread, and readdir_r is obsolete
  while (const dirent* entry = readdir(listing)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      folder_entry found{entry_name, entry_kind::other, std::nullopt};
      struct stat info {};
      if (fstatat(fd, entry->d_name, &info, 0) == 0) {
        found.kind = S_ISDIR(info.st_mode)   ? entry_kind::folder
                     : S_ISREG(info.st_mode) ? entry_kind::file
                                             : entry_kind::other;
        found.identity = identity_of(info);
      }
      entries.push_back(std::move(found));
    }
    errno = 0;
  }
  const int error = errno;
  (void)closedir(listing);
  if (error != 0) {
    reason = reason_of(error);
    return false;
  }
  return true;
}

std::optional<file_identity> identify_name(const std::string& name) {
  const located where(name);
  struct stat info {};
  if (stat_at(where, info, 0) != 0) {
    return std::nullopt;
  }
  return identity_of(info);
}

bool make_folders(const std::string& name, std::string& reason) {
  // Each folder on the way, from the top; one that is there already is
  // passed, anything else that stands in the way stops it.
  for (std::string::size_type end = name.find('/', 1);; end = name.find('/', end + 1)) {
    const std::string part = name.substr(0, end);
    if (!part.empty() && part != ".") {
      const located where(part);
      struct stat info {};
      if (stat_at(where, info, 0) == 0) {
        if (!S_ISDIR(info.st_mode)) {
          reason = part + " is not a folder";
          return false;
        }
      } else if (!where.reached() ||
                 (mkdirat(where.folder(), where.rest(), 0777) != 0 && errno != EEXIST)) {
        reason = part + ": " + reason_of(where.reached() ? errno : where.error());
        return false;
      }
    }
    if (end == std::string::npos) {
      return true;
    }
  }
}

std::FILE* open_scratch_file() {
  return std::tmpfile();
}

bool error_stream_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace trellim::platform
