// POSIX side of the platform functions (Linux, the BSDs, macOS).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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

// ---------------------------------------------------------------------------
// Names of any length

// A folder walked through, never read: O_PATH where the system has it, so
// that a folder one may enter but not list can be passed.
#ifdef O_PATH
constexpr int passing_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int passing_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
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

located::located(const std::string& name) : rest_(name) {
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
      if (owned_) {
        (void)close(folder_);
      }
      folder_ = next;
      owned_ = true;
    }
    start = slash + 1;
  }
  rest_ = start < name.size() ? name.substr(start) : ".";
}

// fstatat() on a located name.
int stat_at(const located& where, struct stat& info, int flags) {
  if (!where.reached()) {
    errno = where.error();
    return -1;
  }
  return fstatat(where.folder(), where.rest(), &info, flags);
}

// The folder part of `name`, "." when it has none.
std::string folder_of(const std::string& name) {
  const std::string::size_type end = folder_length(name);
  return end == 0 ? std::string(".") : name.substr(0, end);
}

// Opens the folder `name` with `flags` added to O_DIRECTORY; -1 on failure.
int open_folder(const std::string& name, int flags) {
  const located where(name);
  if (!where.reached()) {
    errno = where.error();
    return -1;
  }
  return openat(where.folder(), where.rest(), flags | O_DIRECTORY | O_CLOEXEC);
}

// ---------------------------------------------------------------------------
// Signals and the pending output

// The output while it is written. Only create_output() and the functions
// after it change this.
struct pending_output {
  int folder = -1;        // the target's folder, held open
  std::string target;     // the target's last part, in that folder
  int unnamed = -1;       // the unnamed file, kept open to name it at the commit
  std::string temporary;  // the named temporary file, while there is one
};
pending_output pending;

// The named temporary file to remove when a signal ends the process: a
// folder and a name in it, so that the removal never has to walk a long name.
std::atomic<int> guarded_folder{-1};
std::atomic<const char*> guarded_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// The signals whose default action ends the process and that can be caught.
// SIGXFSZ is not among them: it is ignored from the start instead (see
// hold_standard_streams), so that a write past the file-size limit fails and
// is reported.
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
    (void)unlinkat(guarded_folder.load(), name, 0);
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

// The pending temporary name is guarded from here on (signals held).
void guard_temporary() {
  guarded_folder.store(pending.folder);
  guarded_name.store(pending.temporary.c_str());
}

// The pending output has no temporary name any more (signals held).
void forget_temporary() {
  guarded_name.store(nullptr);
  pending.temporary.clear();
}

// Gives the new file `fd` the permission bits, owner and group of the file
// `model` in `folder`, as far as the process may. A set-user-ID or
// set-group-ID bit is kept only with the owner or group it belongs to.
void take_attributes(int fd, int folder, const char* model) {
  struct stat info {};
  if (fstatat(folder, model, &info, 0) != 0) {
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

#if defined(__linux__) && defined(O_TMPFILE)
// The name through which the system reaches the open file `fd`.
std::string proc_name(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed new file in the pending folder, or -1 where the file system
// refuses one. The commit names it through /proc, so without /proc it is
// not used.
int create_unnamed() {
  const int fd = openat(pending.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    return -1;
  }
  struct stat own {};
  struct stat through_proc {};
  if (fstat(fd, &own) != 0 || stat(proc_name(fd).c_str(), &through_proc) != 0 ||
      own.st_dev != through_proc.st_dev || own.st_ino != through_proc.st_ino) {
    (void)close(fd);
    return -1;
  }
  return fd;
}

// Gives the unnamed file the name `name` in the pending folder; fails with
// EEXIST when something has that name.
bool link_unnamed(const char* name) {
  return linkat(AT_FDCWD, proc_name(pending.unnamed).c_str(), pending.folder, name,
                AT_SYMLINK_FOLLOW) == 0;
}
#else
int create_unnamed() {
  return -1;
}
bool link_unnamed(const char* /*name*/) {
  errno = ENOTSUP;
  return false;
}
#endif

// A new file named with temporary_name() in the pending folder, guarded, or
// -1. A name that is taken is passed over: O_EXCL never opens or follows it.
int create_named() {
  for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    const signals_held held;
    pending.temporary = temporary_name(attempt);
    const int fd = openat(pending.folder, pending.temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      guard_temporary();
      return fd;
    }
    const bool taken = errno == EEXIST;
    pending.temporary.clear();
    if (!taken) {
      break;
    }
  }
  return -1;
}

// Moves the named temporary file onto the target, which rename() replaces in
// one step.
bool move_temporary() {
  const signals_held held;
  if (renameat(pending.folder, pending.temporary.c_str(), pending.folder, pending.target.c_str()) !=
      0) {
    return false;
  }
  forget_temporary();
  return true;
}

// Gives the unnamed file the target's name. Where nothing stands there, one
// link does it; an earlier file is replaced by rename(), so the file first
// gets a temporary name, guarded like any other, for the moment in between.
bool name_unnamed() {
  if (link_unnamed(pending.target.c_str())) {
    return true;
  }
  if (errno != EEXIST) {
    return false;
  }
  for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    {
      const signals_held held;
      pending.temporary = temporary_name(attempt);
      if (link_unnamed(pending.temporary.c_str())) {
        guard_temporary();
        break;
      }
      const bool taken = errno == EEXIST;
      pending.temporary.clear();
      if (!taken) {
        return false;
      }
    }
  }
  return !pending.temporary.empty() && move_temporary();
}

// Closes what the pending output holds open and forgets it.
void close_pending() {
  if (pending.unnamed >= 0) {
    (void)close(pending.unnamed);
  }
  if (pending.folder >= 0) {
    (void)close(pending.folder);
  }
  pending = pending_output{};
}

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

// The one entry of the folder of `name`, other than the last part of `name`
// itself, whose name equals that last part without regard to ASCII letter
// case, with the folder part kept as given; nothing when no entry or more
// than one matches.
std::optional<std::string> entry_in_any_case(const std::string& name) {
  const std::string::size_type folder_end = folder_length(name);
  const std::string_view last_part = std::string_view(name).substr(folder_end);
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

std::FILE* create_output(const std::string& target, bool keep_attributes) {
  install_signal_handlers();
  // The folder is held open from here to the end, so the commit, the flush
  // of the folder and any removal act on the same folder, however long its
  // name. A folder one may write but not list still takes the file.
  pending.folder = open_folder(folder_of(target), O_RDONLY);
#ifdef O_PATH
  if (pending.folder < 0 && errno == EACCES) {
    pending.folder = open_folder(folder_of(target), O_PATH);
  }
#endif
  if (pending.folder < 0) {
    return nullptr;
  }
  pending.target = target.substr(folder_length(target));
  int fd = create_unnamed();
  // cppcheck-suppress knownConditionTrueFalse ; false only where there are no unnamed files
  if (fd >= 0) {
    // A descriptor of its own, so that the file can be named after its
    // stream is closed.
    pending.unnamed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (pending.unnamed < 0) {
      (void)close(fd);
      fd = -1;
    }
  } else {
    fd = create_named();
  }
  std::FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    if (fd >= 0) {
      (void)close(fd);
    }
    discard_output(nullptr);
    return nullptr;
  }
  if (keep_attributes) {
    take_attributes(fd, pending.folder, pending.target.c_str());
  }
  return stream;
}

bool close_output(std::FILE* stream) {
  const bool flushed = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
  return std::fclose(stream) == 0 && flushed;
}

bool commit_output() {
  if (!(pending.unnamed >= 0 ? name_unnamed() : move_temporary())) {
    return false;
  }
  // The new name is durable only once the folder that holds it is. Some file
  // systems cannot flush a folder (nor can a folder opened only to pass
  // through); the file itself is already flushed, and the move is done, so
  // there is nothing left to undo.
  (void)fsync(pending.folder);
  close_pending();
  return true;
}

void discard_output(std::FILE* open_stream) {
  if (open_stream != nullptr) {
    (void)std::fclose(open_stream);
  }
  {
    const signals_held held;
    if (!pending.temporary.empty()) {
      (void)unlinkat(pending.folder, pending.temporary.c_str(), 0);
    }
    forget_temporary();
  }
  close_pending();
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
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
}

bool finish_standard_output() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace trellim::platform
