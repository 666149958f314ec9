// POSIX side of the platform functions (Linux, the BSDs, macOS): inputs,
// what stands at the output's name, and the standard streams. The output
// while it is written is in platform_posix_output.cpp, names of any length in
// platform_posix_names.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"
#include "platform_posix_names.h"
#include "shell_words.h"

static_assert(sizeof(off_t) == 8, "64-bit file positions are required");

namespace trellim::platform {

namespace {

using posix::folder_of;
using posix::located;
using posix::open_folder;
using posix::stat_at;

// The target of the symbolic link `link` (reached at `where`), taken against
// the link's folder when it is relative; nothing when it cannot be read.
std::optional<std::string> link_target(const located& where, const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlinkat(where.folder(), where.rest(), target.data(), target.size());
    if (length < 0) {
      return std::nullopt;
    }
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.empty() || target[0] == '/') {
    return target;
  }
  return link.substr(0, folder_length(link)) + target;
}

// ---------------------------------------------------------------------------
// Inputs

// Opens `name` if it is a regular file (a symbolic link to one is fine). A
// named pipe or a device is recognised before it is opened, and the open
// never waits, so nothing of the kind can hold the run; the check is made
// again on what was opened, in case the name changed in between.
open_status open_regular_file(const std::string& name, std::FILE*& stream) {
  const located where(name);
  struct stat info {};
  if (stat_at(where, info, 0) != 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
               ? open_status::not_found
               : open_status::cannot_be_read;
  }
  if (S_ISDIR(info.st_mode)) {
    return open_status::not_found;
  }
  if (!S_ISREG(info.st_mode)) {
    return open_status::cannot_be_read;
  }
  const int fd = openat(where.folder(), where.rest(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? open_status::not_found : open_status::cannot_be_read;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    (void)close(fd);
    return open_status::cannot_be_read;
  }
  stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    (void)close(fd);
    return open_status::cannot_be_read;
  }
  return open_status::opened;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_in_any_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// The folder a collection takes its files from, and its entries.
struct known_folder {
  std::string folder;
  std::vector<std::string> entries;
};
known_folder known;

// The one entry of the folder of `name`, other than the last part of `name`
// itself, whose name equals that last part without regard to ASCII letter
// case, with the folder part kept as given; nothing when no entry or more
// than one matches.
std::optional<std::string> entry_in_any_case(const std::string& name) {
  const std::string::size_type folder_end = folder_length(name);
  const std::string_view last_part = std::string_view(name).substr(folder_end);
  if (!known.entries.empty() && std::string_view(name).substr(0, folder_end) == known.folder) {
    std::optional<std::string> found;
    int matches = 0;
    for (const std::string& entry : known.entries) {
      if (entry != last_part && equal_in_any_case(entry, last_part)) {
        found = name.substr(0, folder_end) + entry;
        ++matches;
      }
    }
    return matches == 1 ? found : std::nullopt;
  }
  const int fd = open_folder(folder_of(name), O_RDONLY);
  if (fd < 0) {
    return std::nullopt;
  }
  DIR* const entries = fdopendir(fd);
  if (entries == nullptr) {
    (void)close(fd);
    return std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  // cppcheck-suppress readdirCalled ; the program has one thread, and readdir_r is obsolete
  while (const dirent* entry = readdir(entries)) {
    if (entry->d_name != last_part && equal_in_any_case(entry->d_name, last_part)) {
      found = name.substr(0, folder_end) + entry->d_name;
      ++matches;
    }
  }
  (void)closedir(entries);
  if (matches != 1) {
    return std::nullopt;
  }
  return found;
}

}  // namespace

void know_folder(const std::string& folder, std::vector<std::string> entries) {
  known.folder = folder;
  known.entries = std::move(entries);
}

std::vector<std::string> folder_entries(const std::string& name) {
  std::vector<std::string> names;
  const int fd = open_folder(folder_of(name), O_RDONLY);
  if (fd < 0) {
    return names;
  }
  DIR* const entries = fdopendir(fd);
  if (entries == nullptr) {
    (void)close(fd);
    return names;
  }
  // cppcheck-suppress readdirCalled ; the program has one thread, and readdir_r is obsolete
  while (const dirent* entry = readdir(entries)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      names.emplace_back(entry_name);
    }
  }
  (void)closedir(entries);
  return names;
}

open_status open_for_reading(const char* name, std::FILE*& stream) {
  stream = nullptr;
  const std::string as_built(name);
  const open_status status = open_regular_file(as_built, stream);
  if (status != open_status::not_found) {
    return status;
  }
  const std::optional<std::string> other_case = entry_in_any_case(as_built);
  if (!other_case) {
    return open_status::not_found;
  }
  return open_regular_file(*other_case, stream);
}

update_status open_for_update(const std::string& name, std::FILE*& stream) {
  stream = nullptr;
  const located where(name);
  struct stat info {};
  if (stat_at(where, info, 0) != 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
               ? update_status::not_found
               : update_status::cannot_be_written;
  }
  if (S_ISDIR(info.st_mode)) {
    return update_status::not_found;
  }
  if (!S_ISREG(info.st_mode)) {
    return update_status::not_a_file;
  }
  const int fd = openat(where.folder(), where.rest(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return update_status::read_only;
      case EROFS:
        return update_status::read_only_disk;
      case ETXTBSY:
        return update_status::held;
      case ENOENT:
        return update_status::not_found;
      default:
        return update_status::cannot_be_written;
    }
  }
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    (void)close(fd);
    return update_status::cannot_be_written;
  }
  stream = fdopen(fd, "r+b");
  if (stream == nullptr) {
    (void)close(fd);
    return update_status::cannot_be_written;
  }
  return update_status::opened;
}

bool flush_to_disk(std::FILE* stream) {
  return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

std::optional<std::int64_t> stream_size(std::FILE* stream) {
  if (fseeko(stream, 0, SEEK_END) != 0) {
    return std::nullopt;
  }
  const off_t size = ftello(stream);
  if (size < 0 || fseeko(stream, 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(size);
}

std::optional<file_identity> identify(std::FILE* stream) {
  struct stat info {};
  if (fstat(fileno(stream), &info) != 0) {
    return std::nullopt;
  }
  return file_identity{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

output_place find_output(const std::string& name, std::string& target,
                         std::optional<file_identity>& identity) {
  target = name;
  identity.reset();
  // As many links as the system itself follows in one name.
  for (int links = 0; links <= 40; ++links) {
    const located where(target);
    struct stat info {};
    if (stat_at(where, info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT ? output_place::none : output_place::not_writable;
    }
    if (!S_ISLNK(info.st_mode)) {
      identity = file_identity{static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino)};
      if (S_ISDIR(info.st_mode)) {
        return output_place::folder;
      }
      if (!S_ISREG(info.st_mode)) {
        return output_place::not_a_file;
      }
      return faccessat(where.folder(), where.rest(), W_OK, AT_EACCESS) == 0
                 ? output_place::writable
                 : output_place::not_writable;
    }
    std::optional<std::string> next = link_target(where, target);
    if (!next) {
      return output_place::not_writable;
    }
    target = std::move(*next);
  }
  return output_place::not_writable;
}

std::string::size_type folder_length(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

bool hold_standard_streams(bool& output_was_open) {
  // Any write past the file-size limit, to the output or to a file that
  // standard output or error goes to, fails instead of ending the process.
  (void)std::signal(SIGXFSZ, SIG_IGN);
  output_was_open = true;
  // Numbers are given out lowest first, so the null device opened for a
  // closed stream takes that stream's number.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    if (fd == STDOUT_FILENO) {
      output_was_open = false;
    }
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (held != fd) {
      if (held >= 0) {
        (void)close(held);
      }
      return false;
    }
  }
  return true;
}

void write_standard_output(std::string_view text) {
  // A failure shows in the stream's error flag, which finish_standard_output
  // reads.
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

void write_standard_error(std::string_view text) {
  // Advice never ends the run. A reader of standard error that is gone would
  // raise SIGPIPE, so the signal is held back around the write, and one that
  // the write raised is taken away before it is let through again; a SIGPIPE
  // that was already waiting stays. Standard error is unbuffered: the write
  // happens here.
  sigset_t pipe_only;
  (void)sigemptyset(&pipe_only);
  (void)sigaddset(&pipe_only, SIGPIPE);
  sigset_t saved;
  if (sigprocmask(SIG_BLOCK, &pipe_only, &saved) != 0) {
    return;
  }
  sigset_t waiting;
  const bool was_waiting = sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE) == 1;
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  if (!was_waiting && sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE) == 1) {
    int taken = 0;
    (void)sigwait(&pipe_only, &taken);
  }
  (void)sigprocmask(SIG_SETMASK, &saved, nullptr);
}

bool finish_standard_output() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

bool output_held_by_another_program() {
  return false;
}

std::string shell_word(std::string_view word) {
  return sh_word(word);
}

std::string_view help_switch() {
  return {};
}

bool console_of_its_own() {
  return false;
}

void wait_for_enter() {}

}  // namespace trellim::platform
