#include "blackbox.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "crc32.h"

namespace fs = std::filesystem;

namespace trellim::testing {

namespace {

// A setting of the build, unless the environment gives one of the same name.
std::string setting(const char* name, const char* built_in) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string(built_in) : std::string(value);
}

std::string binary() {
  return setting("TRELLIM_BINARY", TRELLIM_BINARY);
}
// The launcher's words, split at blanks.
std::vector<std::string> launcher() {
  std::istringstream words(setting("TRELLIM_LAUNCHER", TRELLIM_LAUNCHER));
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}
bool windows_build() {
  return setting("TRELLIM_WINDOWS", TRELLIM_WINDOWS ? "1" : "0") == "1";
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
// Makes the system refuse every open of an unnamed file (O_TMPFILE) with
// EOPNOTSUPP, as a file system without them does, for this process and what
// it runs. Returns false when the filter could not be set.
bool refuse_unnamed_files() {
#ifdef __x86_64__
  constexpr std::uint32_t architecture = AUDIT_ARCH_X86_64;
#else
  constexpr std::uint32_t architecture = AUDIT_ARCH_AARCH64;
#endif
  // O_TMPFILE without O_DIRECTORY, which it includes: the one bit that only
  // O_TMPFILE sets.
  constexpr std::uint32_t unnamed_bit = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      // The flags, openat's third argument; its low half holds O_TMPFILE.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, unnamed_bit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
bool refuse_unnamed_files() {
  return false;
}
#endif

// Opens the folder that holds `name`, taken against the folder `top`, one
// folder at a time, so that a name of any length is reached; sets `last` to
// the name's last part. With `make`, missing folders on the way are made.
// Returns -1 when a folder cannot be opened.
int open_parent(const std::string& top, std::string_view name, std::string& last, bool make) {
  int folder = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = 0;
  for (std::size_t slash = name.find('/'); folder >= 0 && slash != std::string_view::npos;
       slash = name.find('/', start)) {
    const std::string part(name.substr(start, slash - start));
    start = slash + 1;
    if (part.empty()) {
      continue;
    }
    if (make) {
      (void)mkdirat(folder, part.c_str(), 0777);
    }
    const int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = next;
  }
  last = name.substr(start);
  return folder;
}

// Opens `name`, taken against `top`, however long it is; -1 on failure.
int open_any_length(const std::string& top, std::string_view name, int flags) {
  std::string last;
  const int folder = open_parent(top, name, last, false);
  if (folder < 0) {
    return -1;
  }
  const int fd = openat(folder, last.c_str(), flags | O_CLOEXEC, 0666);
  close(folder);
  return fd;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
// Standard input is an empty pipe: the converter reads none.
// Standard error goes to `err_pipe_fd` when it is not negative, else to the
// file `err_path`.
[[noreturn]] void start_child(const std::string& work, const std::string& err_path, int in_fd,
                              int out_fd, int err_pipe_fd, const run_options& options,
                              char* const* argv) {
  const int err_fd = err_pipe_fd >= 0
                         ? err_pipe_fd
                         : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (err_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err_fd, STDERR_FILENO) < 0 || chdir(work.c_str()) != 0) {
    _exit(127);
  }
  if (options.close_stdin) {
    close(STDIN_FILENO);
  }
  if (options.close_stdout) {
    close(STDOUT_FILENO);
  }
  // A signal that dumps core must not leave a core file among the test's files.
  const rlimit no_core{0, 0};
  if (setrlimit(RLIMIT_CORE, &no_core) != 0) {
    _exit(127);
  }
  if (options.umask >= 0) {
    umask(static_cast<mode_t>(options.umask));
  }
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
  }
  if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(127);
  }
  if (options.ignore_sigpipe) {
    (void)signal(SIGPIPE, SIG_IGN);
  }
  // cppcheck-suppress knownConditionTrueFalse ; true only where no filter can be set
  if (options.no_unnamed_files && !refuse_unnamed_files()) {
    _exit(127);
  }
  // The alarm outlives exec.
  alarm(options.time_limit);
  // The launcher, when there is one, is looked up on the search path.
  execvp(argv[0], argv);
  _exit(127);
}

}  // namespace

std::string converter_binary() {
  return binary();
}

void blackbox::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "trellim-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  work_ = root_ + "/work";
  fs::create_directory(work_);
}

void blackbox::TearDown() {
  std::error_code ignored;
  // Folders a test made unwritable must be opened again to be removed.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    if (entry.is_directory(ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

blackbox::started blackbox::start(const std::vector<std::string>& args,
                                  const run_options& options) const {
  std::vector<std::string> words;
  if (!options.trace_path.empty()) {
    // LeakSanitizer cannot work in a traced process; a sanitizer build is
    // traced without it (other builds ignore the setting).
    const char* const sanitizer = std::getenv("ASAN_OPTIONS");
    words = {
        "strace",
        "-qq",
        "-y",
        "-o",
        options.trace_path,
        "-e",
        "trace=" + options.trace_calls,
        "-E",
        std::string("ASAN_OPTIONS=") + (sanitizer == nullptr ? "" : sanitizer) + ":detect_leaks=0"};
  }
  const std::vector<std::string> launcher_words = launcher();
  words.insert(words.end(), launcher_words.begin(), launcher_words.end());
  std::string converter = fs::absolute(binary()).string();
  if (options.unprivileged && geteuid() == 0) {
    // The checkout may lie in a folder that only root may enter; a copy in
    // the test's folder can be reached by anyone allowed into that folder.
    const std::string copy = root_ + "/trellim";
    std::error_code error;
    fs::copy_file(converter, copy, fs::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << error.message();
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    converter = copy;
  }
  words.push_back(converter);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  std::transform(words.begin(), words.end(), std::back_inserter(argv),
                 [](std::string& word) { return word.data(); });
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  int out_fd = -1;
  if (options.stdout_path.empty()) {
    EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    out_fd = pipe_fds[1];
    if (options.stdout_pipe_size > 0) {
      EXPECT_EQ(fcntl(out_fd, F_SETPIPE_SZ, options.stdout_pipe_size), options.stdout_pipe_size);
    }
    if (options.stdout_pipe_full) {
      const std::string filling(static_cast<std::size_t>(fcntl(out_fd, F_GETPIPE_SZ)), '-');
      EXPECT_EQ(write(out_fd, filling.data(), filling.size()),
                static_cast<ssize_t>(filling.size()));
    }
  } else {
    out_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(out_fd, 0);
  }
  int in_fds[2] = {-1, -1};
  EXPECT_EQ(pipe2(in_fds, O_CLOEXEC), 0);
  int err_fds[2] = {-1, -1};
  if (options.stderr_reader_gone) {
    EXPECT_EQ(pipe2(err_fds, O_CLOEXEC), 0);
    close(err_fds[0]);
    // No earlier run's error stream is read as this one's.
    std::error_code ignored;
    fs::remove(root_ + "/stderr", ignored);
  }
  const pid_t child = fork();
  if (child == 0) {
    start_child(work_, root_ + "/stderr", in_fds[0], out_fd, err_fds[1], options, argv.data());
  }
  close(in_fds[0]);
  close(in_fds[1]);
  close(out_fd);
  if (err_fds[1] >= 0) {
    close(err_fds[1]);
  }
  if (options.stdout_reader_gone) {
    close(pipe_fds[0]);
    return {child, -1};
  }
  return {child, pipe_fds[0]};
}

run_result blackbox::finish(const started& process) const {
  run_result result;
  if (process.out_fd >= 0) {
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(process.out_fd, chunk, sizeof chunk)) > 0) {
      result.out.append(chunk, static_cast<std::size_t>(got));
    }
    close(process.out_fd);
  }
  int wait_status = 0;
  EXPECT_EQ(waitpid(process.pid, &wait_status, 0), process.pid);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  std::ifstream err(root_ + "/stderr", std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

run_result blackbox::run(const std::vector<std::string>& args, const run_options& options) const {
  // The converter writes to standard output on every path, so under Wine a
  // run that ends with status 1 and not a word there never reached it: now
  // and then (about one launch in ten thousand here, always within the
  // first seconds of a new Wine server, whatever the fixture does first)
  // Wine gives up on a program before it runs. Such a launch is tried again,
  // as a user would, at most twice, and the test's output says so. A run of
  // the converter itself that fails so would fail again.
  const bool dropped_launch_shows = windows() && launched() && options.stdout_path.empty() &&
                                    !options.close_stdout && !options.stdout_reader_gone;
  for (int attempt = 0;; ++attempt) {
    run_result result = finish(start(args, options));
    if (!dropped_launch_shows || !result.out.empty() || result.status != 1 || attempt == 2) {
      return result;
    }
    std::cout << "the launcher ended the run without output (status 1); its error stream: \""
              << result.err << "\"; trying again\n";
  }
}

std::string blackbox::path(std::string_view name) const {
  return work_ + "/" + std::string(name);
}

void blackbox::write_file(std::string_view name, std::string_view bytes) const {
  const int fd = open_any_length(work_, name, O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0) << name;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count <= 0) {
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  EXPECT_EQ(close(fd), 0) << name;
  ASSERT_EQ(written, bytes.size()) << name;
}

void blackbox::remove_file(std::string_view name) const {
  std::string last;
  const int parent = open_parent(work_, name, last, false);
  ASSERT_GE(parent, 0) << name;
  EXPECT_TRUE(unlinkat(parent, last.c_str(), 0) == 0 || errno == ENOENT) << name;
  close(parent);
}

void blackbox::make_folder(std::string_view name) const {
  while (!name.empty() && name.back() == '/') {
    name.remove_suffix(1);
  }
  std::string last;
  const int parent = open_parent(work_, name, last, true);
  ASSERT_GE(parent, 0) << name;
  EXPECT_EQ(mkdirat(parent, last.c_str(), 0777), 0) << name;
  close(parent);
}

std::string blackbox::make_long_folder(std::size_t length) const {
  std::string folder;
  while (folder.size() < length) {
    const std::size_t part = std::min<std::size_t>(200, length - folder.size());
    folder += std::string(part, static_cast<char>('a' + folder.size() % 26));
    if (folder.size() < length) {
      folder += '/';
    }
  }
  make_folder(folder);
  return folder;
}

bool blackbox::wait_for_temporary_file() const {
  for (int wait = 0; wait < 10000; ++wait) {
    // The converter changes the folder meanwhile; a listing that fails is
    // simply taken again.
    std::error_code error;
    for (fs::recursive_directory_iterator entry(work_, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename().string().rfind(".trellim-", 0) == 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool blackbox::wait_until_held(pid_t pid) {
  const std::string wait_channel = "/proc/" + std::to_string(pid) + "/wchan";
  // Held means held for a while: a launcher such as Wine writes to pipes of
  // its own too, but only for a moment.
  int held_for = 0;
  for (int wait = 0; wait < 10000 && held_for < 20; ++wait) {
    std::ifstream file(wait_channel);
    std::string channel;
    std::getline(file, channel);
    // "pipe_write", or "anon_pipe_write" in later kernels.
    const bool held =
        channel.size() >= 10 && channel.compare(channel.size() - 10, 10, "pipe_write") == 0;
    held_for = held ? held_for + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return held_for >= 20;
}

bool blackbox::interrupt_until_ended(pid_t pid) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (kill(pid, SIGINT) != 0) {
      return false;
    }
    for (int wait = 0; wait < 1000; ++wait) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return false;
      }
      if (info.si_pid == pid) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return false;
}

std::string blackbox::read_file(std::string_view name) const {
  std::string bytes;
  const int fd = open_any_length(work_, name, O_RDONLY);
  EXPECT_GE(fd, 0) << name;
  if (fd < 0) {
    return bytes;
  }
  char chunk[65536];
  ssize_t got = 0;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

void blackbox::clear_folder() const {
  fs::remove_all(work_);
  fs::create_directory(work_);
}

bool blackbox::exists(std::string_view name) const {
  std::string last;
  const int parent = open_parent(work_, name, last, false);
  struct stat info {};
  const bool found = parent >= 0 && fstatat(parent, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (parent >= 0) {
    close(parent);
  }
  return found;
}

std::vector<std::string> blackbox::folder_contents() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(work_)) {
    std::string name = entry.path().lexically_relative(work_).string();
    if (entry.is_directory() && !entry.is_symlink()) {
      name += '/';
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool blackbox::launched() {
  return !launcher().empty();
}

bool blackbox::windows() {
  return windows_build();
}

std::string text(std::string_view lf_text) {
  const bool crlf_ends = windows_build();
  std::string out;
  for (const char c : lf_text) {
    if (c == '\n' && crlf_ends) {
      out += '\r';
    }
    out += c;
  }
  return out;
}

std::string with_crc(std::string bytes, std::uint32_t crc) {
  // The CRC register runs backwards from the wanted end over four steps; the
  // register it must hold before them, against the one it holds after the
  // rest of the data, gives the four bytes.
  std::uint32_t table[256];
  int by_top_byte[256];
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t entry = byte;
    for (int bit = 0; bit < 8; ++bit) {
      entry = (entry & 1U) != 0 ? (entry >> 1) ^ 0xEDB88320U : entry >> 1;
    }
    table[byte] = entry;
    by_top_byte[entry >> 24] = static_cast<int>(byte);
  }
  bytes.resize(bytes.size() - 4);
  crc32 prefix;
  prefix.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::uint32_t reg = ~crc;
  for (int step = 0; step < 4; ++step) {
    const auto index = static_cast<std::uint32_t>(by_top_byte[reg >> 24]);
    reg = ((reg ^ table[index]) << 8) | index;
  }
  const std::uint32_t patch = reg ^ ~prefix.value();
  for (int shift = 0; shift < 32; shift += 8) {
    bytes += static_cast<char>((patch >> shift) & 0xFFU);
  }
  return bytes;
}

std::string data_with_crc(std::size_t size, unsigned seed, std::uint32_t crc) {
  return with_crc(data(size, seed), crc);
}

std::string data(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242U + seed * 2654435761U;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state & 0xFFU);
  }
  return bytes;
}

std::string header(std::uint8_t byte4, std::uint8_t byte5, std::uint8_t byte6, std::uint8_t byte7) {
  std::string bytes = {'N', 'E', 'S', '\x1A'};
  for (const std::uint8_t byte : {byte4, byte5, byte6, byte7}) {
    bytes += static_cast<char>(byte);
  }
  return bytes + std::string(8, '\0');
}

void bind_socket(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

}  // namespace trellim::testing
