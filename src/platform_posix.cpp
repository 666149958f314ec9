// POSIX side of the platform functions (Linux, the BSDs, macOS).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform.h"

static_assert(sizeof(off_t) == 8, "64-bit file positions are required");

namespace trellim::platform {

namespace {

// The temporary file to remove when a signal ends the process.
std::atomic<const char*> guarded_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// The signals whose default action ends the process and that can be caught.
// SIGXFSZ is not among them: it is ignored instead, so that a write past the
// file-size limit fails and is reported.
sigset_t ending_signals() {
  sigset_t set;
  (void)sigemptyset(&set);
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS}) {
    (void)sigaddset(&set, signal_number);
  }
#ifdef __linux__
  // Linux ends the process on these too; other systems ignore SIGIO.
  for (const int signal_number : {SIGSTKFLT, SIGIO, SIGPWR}) {
    (void)sigaddset(&set, signal_number);
  }
#endif
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    (void)sigaddset(&set, signal_number);
  }
#endif
  return set;
}

// Removes the guarded file, then ends the process as the signal would have.
// Every ending signal is blocked while this runs, so a second one, of the
// same kind or another, waits and cannot end the process before the file is
// gone.
extern "C" void end_on_signal(int signal_number) {
  const char* name = guarded_name.load();
  if (name != nullptr) {
    (void)unlink(name);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  (void)sigemptyset(&default_action.sa_mask);
  (void)sigaction(signal_number, &default_action, nullptr);
  // Unblocked, with its default action back, the signal raised again ends
  // the process at once; every other ending signal stays blocked.
  sigset_t just_this;
  (void)sigemptyset(&just_this);
  (void)sigaddset(&just_this, signal_number);
  (void)sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  (void)raise(signal_number);
}

// Installs end_on_signal for every ending signal, once. A signal that the
// program's caller set to be ignored stays ignored.
void install_signal_handlers() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  const sigset_t set = ending_signals();
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  action.sa_mask = set;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction previous {};
    if (sigismember(&set, signal_number) == 1 &&
        sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      (void)sigaction(signal_number, &action, nullptr);
    }
  }
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

// Holds every ending signal back for as long as it lives, so that a file
// and the guard on it change together.
class signals_held {
 public:
  signals_held() {
    const sigset_t set = ending_signals();
    (void)sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
  ~signals_held() { (void)sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_{};
};

// Gives the new file `fd` the permission bits, owner and group of the file
// `model`, as far as the process may. A set-user-ID or set-group-ID bit is
// kept only with the owner or group it belongs to.
void take_attributes(int fd, const char* model) {
  struct stat info {};
  if (stat(model, &info) != 0) {
    return;
  }
  mode_t mode = info.st_mode & 07777U;
  if (fchown(fd, info.st_uid, info.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID);
    if (fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
      mode &= ~static_cast<mode_t>(S_ISGID);
    }
  }
  (void)fchmod(fd, mode);
}

// The target of the symbolic link `link`, taken against the link's folder
// when it is relative; nothing when it cannot be read.
std::optional<std::string> link_target(const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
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

// Opens `name` if it is a regular file (a symbolic link to one is fine). A
// named pipe or a device is recognised before it is opened, and the open
// never waits, so nothing of the kind can hold the run; the check is made
// again on what was opened, in case the name changed in between. When the
// result is not_found, errno tells why.
open_status open_regular_file(const char* name, std::FILE*& stream) {
  struct stat info {};
  if (stat(name, &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG
               ? open_status::not_found
               : open_status::cannot_be_read;
  }
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return open_status::not_found;
  }
  if (!S_ISREG(info.st_mode)) {
    return open_status::cannot_be_read;
  }
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// The one entry of the folder of `name` whose name equals the last part of
// `name` without regard to ASCII letter case, with the folder part kept as
// given; nothing when no entry or more than one matches.
std::optional<std::string> entry_in_any_case(const std::string& name) {
  const std::string::size_type folder_end = folder_length(name);
  const std::string folder = folder_end == 0 ? "." : name.substr(0, folder_end);
  const std::string_view last_part = std::string_view(name).substr(folder_end);
  DIR* const entries = opendir(folder.c_str());
  if (entries == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  // cppcheck-suppress readdirCalled ; the program has one thread, and readdir_r is obsolete
  while (const dirent* entry = readdir(entries)) {
    if (equal_in_any_case(entry->d_name, last_part)) {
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

open_status open_for_reading(const char* name, std::FILE*& stream) {
  stream = nullptr;
  const open_status status = open_regular_file(name, stream);
  if (status != open_status::not_found || errno != ENOENT) {
    return status;
  }
  const std::optional<std::string> other_case = entry_in_any_case(name);
  if (!other_case) {
    return open_status::not_found;
  }
  return open_regular_file(other_case->c_str(), stream);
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

output_place find_output(const std::string& name, std::string& target) {
  target = name;
  // As many links as the system itself follows in one name.
  for (int links = 0; links <= 40; ++links) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) {
      return errno == ENOENT ? output_place::none : output_place::not_writable;
    }
    if (!S_ISLNK(info.st_mode)) {
      if (S_ISDIR(info.st_mode)) {
        return output_place::folder;
      }
      return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0
                 ? output_place::writable
                 : output_place::not_writable;
    }
    std::optional<std::string> next = link_target(target);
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

std::FILE* create_guarded_file(const char* name, const char* model, bool& exists) {
  install_signal_handlers();
  // The file and its guard come into being together: no signal is taken
  // between the creation and the guard.
  const signals_held held;
  // O_EXCL makes the check and the creation one step and never follows a
  // symbolic link; the mode is narrowed by the umask as for any new file.
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) {
    (void)close(fd);
    (void)unlink(name);
    return nullptr;
  }
  if (model != nullptr) {
    take_attributes(fd, model);
  }
  guarded_name.store(name);
  return stream;
}

bool close_durably(std::FILE* stream) {
  const bool flushed = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
  return std::fclose(stream) == 0 && flushed;
}

bool replace_guarded_file(const char* from, const char* to) {
  {
    const signals_held held;
    if (std::rename(from, to) != 0) {
      return false;
    }
    guarded_name.store(nullptr);
  }
  // The new name is durable only once the folder that holds it is. Some file
  // systems cannot flush a folder; the file itself is already flushed, and
  // the move is done, so there is nothing left to undo.
  const std::string name(to);
  const std::string folder = folder_length(name) == 0 ? "." : name.substr(0, folder_length(name));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)fsync(fd);
    (void)close(fd);
  }
  return true;
}

void remove_guarded_file(const char* name) {
  const signals_held held;
  (void)unlink(name);
  guarded_name.store(nullptr);
}

bool hold_standard_streams(bool& output_was_open) {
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

bool finish_standard_output() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace trellim::platform
