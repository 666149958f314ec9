// POSIX side of the platform functions: the output while it is written, and
// the signal handlers that remove its temporary file when a signal ends the
// process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"
#include "platform_posix_names.h"

namespace trellim::platform {

namespace {

using posix::folder_of;
using posix::open_folder;

// The output while it is written. Only create_output() and the functions
// after it change this.
struct pending_output {
  int folder = -1;        // the target's folder, held open
  std::string target;     // the target's last part, in that folder
  int unnamed = -1;       // the unnamed file, kept open to name it at the commit
  std::string temporary;  // the named temporary file, while there is one
  bool flushed = false;   // flushed to stable storage at its close
};
pending_output pending;

// Deferred durability (defer_durability): whether it is on, and a folder
// held open on each file system that an output not yet flushed was
// committed on.
bool deferring = false;
std::vector<int> unflushed_file_systems;

// A signal noted by note_interruptions(), 0 for none.
volatile std::sig_atomic_t noted_interruption = 0;
bool noting_interruptions = false;

bool is_noted_signal(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP;
}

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

// An interruption while they are noted: the first is noted and the
// process goes on; a second ends it as end_on_signal does.
extern "C" void note_signal(int signal_number) {
  if (noted_interruption != 0) {
    end_on_signal(signal_number);
    return;
  }
  noted_interruption = signal_number;
}

// Installs end_on_signal for every ending signal, once; the interruptions
// that note_interruptions() notes keep their handler. A signal that the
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
        !(noting_interruptions && is_noted_signal(signal_number)) &&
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

// The pending temporary name is guarded from here on (signals held). The
// handlers are installed the first time a name needs guarding: a run whose
// new file never has a name (Linux, unnamed files, no earlier output) spends
// nothing on them. Signals that come meanwhile wait, held, and meet the
// handlers.
void guard_temporary() {
  install_signal_handlers();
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
  const int fd = openat(pending.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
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
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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

// Whether the pending folder was opened so that its file system can be
// flushed through it (not only passed through).
bool folder_can_be_flushed() {
#ifdef O_PATH
  const int flags = fcntl(pending.folder, F_GETFL);
  return flags >= 0 && (flags & O_PATH) == 0;
#else
  return true;
#endif
}

// Whether the target's name leads to nothing now.
bool target_is_free() {
  struct stat info {};
  return fstatat(pending.folder, pending.target.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
         errno == ENOENT;
}

// Moves the named temporary file onto the target, which rename() replaces in
// one step; without `may_replace`, a link to the target's name, which fails
// where anything has that name, and the temporary name removed.
bool move_temporary(bool may_replace) {
  const signals_held held;
  if (may_replace) {
    if (renameat(pending.folder, pending.temporary.c_str(), pending.folder,
                 pending.target.c_str()) != 0) {
      return false;
    }
  } else if (linkat(pending.folder, pending.temporary.c_str(), pending.folder,
                    pending.target.c_str(), 0) == 0) {
    (void)unlinkat(pending.folder, pending.temporary.c_str(), 0);
  } else {
    // A file system without hard links (the page's, some others) takes the
    // name by a rename, where nothing has it just before.
    if (errno == EEXIST || !target_is_free() ||
        renameat(pending.folder, pending.temporary.c_str(), pending.folder,
                 pending.target.c_str()) != 0) {
      return false;
    }
  }
  forget_temporary();
  return true;
}

// Gives the unnamed file the target's name. Where nothing stands there, one
// link does it; an earlier file is replaced by rename() (where it may be),
// so the file first gets a temporary name, guarded like any other, for the
// moment in between.
bool name_unnamed(bool may_replace) {
  if (link_unnamed(pending.target.c_str())) {
    return true;
  }
  if (errno != EEXIST || !may_replace) {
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
  return !pending.temporary.empty() && move_temporary(true);
}

// Keeps the pending folder's file system among those make_outputs_durable()
// flushes, once.
void remember_unflushed_file_system() {
  struct stat folder {};
  if (fstat(pending.folder, &folder) != 0) {
    return;
  }
  for (const int held : unflushed_file_systems) {
    struct stat other {};
    if (fstat(held, &other) == 0 && other.st_dev == folder.st_dev) {
      return;
    }
  }
  const int held = fcntl(pending.folder, F_DUPFD_CLOEXEC, 0);
  if (held >= 0) {
    unflushed_file_systems.push_back(held);
  }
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

}  // namespace

std::FILE* create_output(const std::string& target, bool keep_attributes) {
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
  std::FILE* stream = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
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
  // Deferred, only an unnamed file that will take a free name waits for
  // make_outputs_durable(): nothing it replaces can be lost meanwhile, and
  // a killed run leaves nothing of it.
  pending.flushed =
      !(deferring && pending.unnamed >= 0 && folder_can_be_flushed() && target_is_free());
  const bool flushed = std::fflush(stream) == 0 && (!pending.flushed || fsync(fileno(stream)) == 0);
  return std::fclose(stream) == 0 && flushed;
}

bool commit_output(bool may_replace) {
  if (!(pending.unnamed >= 0 ? name_unnamed(may_replace) : move_temporary(may_replace))) {
    return false;
  }
  if (pending.flushed) {
    // The new name is durable only once the folder that holds it is. Some
    // file systems cannot flush a folder (nor can a folder opened only to
    // pass through); the file itself is already flushed, and the move is
    // done, so there is nothing left to undo.
    (void)fsync(pending.folder);
  } else {
    remember_unflushed_file_system();
  }
  close_pending();
  return true;
}

void retarget_output(const std::string& target) {
  pending.target = target.substr(folder_length(target));
}

void defer_durability(bool deferred) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  deferring = deferred;
#else
  (void)deferred;
#endif
}

bool durability_deferred() {
  return deferring;
}

bool make_outputs_durable() {
  bool flushed = true;
  for (const int folder : unflushed_file_systems) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    flushed = syncfs(folder) == 0 && flushed;
#else
    flushed = fsync(folder) == 0 && flushed;
#endif
    (void)close(folder);
  }
  unflushed_file_systems.clear();
  return flushed;
}

void note_interruptions() {
  noting_interruptions = true;
  struct sigaction action {};
  action.sa_handler = note_signal;
  action.sa_mask = ending_signals();
  // A write that the signal comes in goes on, so that the run finishes what
  // it has in hand.
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      (void)sigaction(signal_number, &action, nullptr);
    }
  }
}

int interruption() {
  return noted_interruption;
}

void end_as_interrupted(int interruption) {
  end_on_signal(interruption);
  // Not reached: the signal, raised again with its default action, ends
  // the process.
  std::_Exit(128 + interruption);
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

}  // namespace trellim::platform
