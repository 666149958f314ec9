// POSIX side of the platform functions (Linux, the BSDs, macOS).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "platform.h"

static_assert(sizeof(off_t) == 8, "64-bit file positions are required");

namespace trellim::platform {

namespace {

// The temporary file to remove when a signal ends the process.
std::atomic<const char*> guarded_name{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Removes the guarded file, then ends the process as the signal would have:
// the handler was installed with SA_RESETHAND, so raising the signal again
// takes its default action.
extern "C" void remove_guarded_file(int signal_number) {
  const char* name = guarded_name.load();
  if (name != nullptr) {
    (void)unlink(name);
  }
  (void)raise(signal_number);
}

}  // namespace

std::FILE* open_for_reading(const char* name) {
  std::FILE* stream = std::fopen(name, "rb");
  if (stream == nullptr) {
    return nullptr;
  }
  // POSIX opens a folder for reading and only its reads fail. Refuse it here,
  // as Windows does.
  struct stat info {};
  if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
    (void)std::fclose(stream);
    return nullptr;
  }
  return stream;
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

bool is_directory(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

std::FILE* create_new_file(const char* name, bool& exists) {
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
    (void)std::remove(name);
  }
  return stream;
}

std::string::size_type folder_length(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

void guard_temporary_file(const char* name) {
  guarded_name.store(name);
  struct sigaction action {};
  action.sa_handler = remove_guarded_file;
  action.sa_flags = SA_RESETHAND;
  (void)sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    struct sigaction previous {};
    // A signal that the caller of the program ignores stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      (void)sigaction(signal_number, &action, nullptr);
    }
  }
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

void release_temporary_file() {
  guarded_name.store(nullptr);
}

bool remove_file(const char* name) {
  return std::remove(name) == 0;
}

bool replace_file(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

}  // namespace trellim::platform
