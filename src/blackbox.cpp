/*
 * Runs the converter as a child process in a fresh temporary folder, collects what it leaves
 * behind, and builds the texts and bytes that a test compares it with. A run passes from start,
 * which assembles the command, forks and hands back the process with its output pipe, to finish,
 * which empties the pipe and then waits. Both rely on the folder made in SetUp. The error stream
 * is captured beside the working folder, not in it, so it stays out of folder listings and
 * outlasts clear_folder.
 */
#include "blackbox.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace trellim::testing {

namespace {

// A setting of the build, unless the environment gives one of the same name.
std::string setting(const char* name, const char* built_in) {
  // A variable that is set but empty still counts as given, so an empty TRELLIM_LAUNCHER switches
  // a built-in launcher off.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string(built_in) : std::string(value);
}

std::string binary() {
  return setting("TRELLIM_BINARY", TRELLIM_BINARY);
}
// The launcher's words, split at blanks.
std::vector<std::string> launcher() {
  // There is no quoting: "valgrind -q" gives two words, and a path with a blank in it would be
  // split. Blank text gives no words, which launched() reports as no launcher.
  std::istringstream words(setting("TRELLIM_LAUNCHER", TRELLIM_LAUNCHER));
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}
bool windows_build() {
  return setting("TRELLIM_WINDOWS", TRELLIM_WINDOWS ? "1" : "0") == "1";
}

// Runs in the child between fork and exec: only async-signal-safe calls.
// Standard input is an empty pipe: the converter reads none.
[[noreturn]] void start_child(const std::string& work, const std::string& err_path, int in_fd,
                              int out_fd, const run_options& options, char* const* argv) {
  // Opened before the change of folder and of user, so neither affects it. The descriptor itself
  // closes at exec; the copy that dup2 makes does not.
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (err_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
      dup2(err_fd, STDERR_FILENO) < 0 || chdir(work.c_str()) != 0) {
    // _exit leaves the stream buffers copied from the parent unwritten. A failed setup and a
    // failed exec both reach the test as status 127.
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
    // The limit holds for every regular file the process extends, the captured error stream
    // included.
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
  }
  // The group goes first: once the user is no longer root, the process may not change its group.
  if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(127);
  }
  // The alarm outlives exec.
  alarm(options.time_limit);
  // The launcher, when there is one, is looked up on the search path.
  execvp(argv[0], argv);
  _exit(127);
}

}  // namespace

void blackbox::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "trellim-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's in the buffer, so `pattern` is the folder's path
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  work_ = root_ + "/work";
  fs::create_directory(work_);
}

void blackbox::TearDown() {
  std::error_code ignored;
  // Folders a test made unwritable must be opened again to be removed.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator enters a folder only when it is advanced, so the rights added in the loop body
  // are there in time.
  for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
    if (entry.is_directory(ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root_, ignored);
}

// Each started process must be given to finish once, which closes the pipe and reaps the child.
blackbox::started blackbox::start(const std::vector<std::string>& args,
                                  const run_options& options) const {
  std::vector<std::string> words = launcher();
  // Made absolute because the child changes folder before exec, where a relative path would no
  // longer lead to the converter.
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
    // mkdtemp makes the folder for its owner alone. Execute permission lets others pass through to
    // the copy without listing the folder.
    fs::permissions(root_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    converter = copy;
  }
  words.push_back(converter);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // These pointers lead into the strings of `words`, which must stay unchanged until the fork has
  // copied them.
  std::transform(words.begin(), words.end(), std::back_inserter(argv),
                 [](std::string& word) { return word.data(); });
  argv.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  int out_fd = -1;
  if (options.stdout_path.empty()) {
    // Close-on-exec keeps the converter from holding the read end of its own output pipe, which
    // would hide from it that the reader has gone.
    EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    out_fd = pipe_fds[1];
    if (options.stdout_pipe_size > 0) {
      // The kernel rounds the size up and returns what it set, so only a size it takes as it
      // stands passes: with 4 KiB pages, 5000 would become 8192.
      EXPECT_EQ(fcntl(out_fd, F_SETPIPE_SZ, options.stdout_pipe_size), options.stdout_pipe_size);
    }
    if (options.stdout_pipe_full) {
      const std::string filling(static_cast<std::size_t>(fcntl(out_fd, F_GETPIPE_SZ)), '-');
      // Filled exactly to its capacity, the pipe takes this write without blocking, while the
      // converter's first write has to wait for a reader. The dashes come first in the captured
      // output.
      EXPECT_EQ(write(out_fd, filling.data(), filling.size()),
                static_cast<ssize_t>(filling.size()));
    }
  } else {
    out_fd = open(options.stdout_path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(out_fd, 0);
  }
  int in_fds[2] = {-1, -1};
  EXPECT_EQ(pipe2(in_fds, O_CLOEXEC), 0);
  const pid_t child = fork();
  if (child == 0) {
    start_child(work_, root_ + "/stderr", in_fds[0], out_fd, options, argv.data());
  }
  // With the parent's write end closed here and the child's at exec, the converter finds end of
  // file on its input instead of waiting.
  close(in_fds[0]);
  close(in_fds[1]);
  // While the parent held this write end, the reading loop in finish would never see end of file.
  close(out_fd);
  return {child, pipe_fds[0]};
}

run_result blackbox::finish(const started& process) const {
  run_result result;
  if (process.out_fd >= 0) {
    char chunk[4096];
    ssize_t got = 0;
    // Reading comes before waiting: a converter with more output than the pipe holds blocks until
    // it is read, and waiting first would hang both.
    while ((got = read(process.out_fd, chunk, sizeof chunk)) > 0) {
      result.out.append(chunk, static_cast<std::size_t>(got));
    }
    close(process.out_fd);
  }
  int wait_status = 0;
  EXPECT_EQ(waitpid(process.pid, &wait_status, 0), process.pid);
  // An exit with 1 gives status 1 and signal 0; a run ended by its alarm gives status -1 and
  // signal SIGALRM.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  std::ifstream err(root_ + "/stderr", std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

run_result blackbox::run(const std::vector<std::string>& args, const run_options& options) const {
  return finish(start(args, options));
}

std::string blackbox::path(std::string_view name) const {
  return work_ + "/" + std::string(name);
}

void blackbox::write_file(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << name;
}

void blackbox::make_folder(std::string_view name) const {
  // create_directories returns false for a folder that is already there, so making one twice fails
  // the test.
  ASSERT_TRUE(fs::create_directories(path(name))) << name;
}

std::string blackbox::make_long_folder(std::size_t length) const {
  std::string folder;
  while (folder.size() < length) {
    // Parts of at most 200 characters keep each name within the usual limit of 255. A length of
    // 450 gives 200 a's, a slash, 200 t's, a slash and 48 m's, the slashes counted.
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
  // Gives up after 10000 listings with a pause of 1 ms after each, so after ten seconds at the
  // least.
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

std::string blackbox::read_file(std::string_view name) const {
  std::ifstream file(path(name), std::ios::binary);
  // A file that cannot be opened fails the test but still returns, as an empty string.
  EXPECT_TRUE(file.is_open()) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void blackbox::clear_folder() const {
  // The folder itself is replaced, so a converter still running in it would be left in a deleted
  // one.
  fs::remove_all(work_);
  fs::create_directory(work_);
}

bool blackbox::exists(std::string_view name) const {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path(name), ignored));
}

std::vector<std::string> blackbox::folder_contents() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(work_)) {
    std::string name = entry.path().lexically_relative(work_).string();
    // is_directory follows links, hence the second test: a link to a folder is listed without the
    // slash.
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
    // Expects bare line feeds: "\r\n" passed in would come out as "\r\r\n" for a Windows build.
    if (c == '\n' && crlf_ends) {
      out += '\r';
    }
    out += c;
  }
  return out;
}

namespace {
// "file:NAME WHAT", one of the texts that end a run.
std::string run_ending(std::string_view name, std::string_view what) {
  return text("file:" + std::string(name) + " " + std::string(what) + " \n\n <BR> \n\n");
}
}  // namespace

std::string usage() {
  return text(" trellim pasofile map-no \n\n");
}
std::string banner() {
  return text("\nZelvony v1.1b \n\n");
}

std::string report(std::string_view name, long long get_len) {
  return text("file : " + std::string(name) + "   get_len : " + std::to_string(get_len) +
              " byte \n");
}

std::string created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  Created  \n");
}
std::string not_created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  not created  \n");
}
std::string prm_not_found(std::string_view name) {
  // Differs from not_found by the blank before "file:", which a comparison byte for byte would
  // notice.
  return text(" file:" + std::string(name) + " not found \n\n <BR> \n\n");
}
std::string not_found(std::string_view name) {
  return run_ending(name, "not found");
}
std::string chr_not_found(std::string_view name) {
  return text(std::string(name) + " not found \n");
}
std::string too_large(std::string_view name) {
  return run_ending(name, "too large");
}
std::string cannot_be_read(std::string_view name) {
  return run_ending(name, "cannot be read");
}
std::string is_empty(std::string_view name) {
  return run_ending(name, "is empty");
}
std::string map_no_out_of_range(std::string_view map_no) {
  return text("map-no:" + std::string(map_no) + " not a number from 0 to 255 \n\n <BR> \n\n");
}
std::string cannot_be_created(std::string_view name) {
  return run_ending(name, "cannot be created");
}
std::string write_error() {
  return text("Write Error \n");
}
std::string read_error() {
  return text("Read Error \n");
}

std::string data(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // An xorshift generator: the shifts never turn a nonzero state into zero. The same seed repeats
  // the same bytes, so a shorter block is the beginning of a longer one. Seed 0 starts with the
  // byte 0x63.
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
  // Four magic bytes, the four given and eight zeros make 16; zero bytes among those given are
  // kept, since the string carries its own length.
  return bytes + std::string(8, '\0');
}

}  // namespace trellim::testing
