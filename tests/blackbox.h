// Support for the black-box tests: each test gets a fresh temporary folder,
// writes a file set into it, runs the built converter there and compares its
// standard output, exit status and output file byte for byte.
//
// The converter under test, an optional launcher command (such as wine, or
// valgrind with its options) and whether the converter is a Windows build are
// settings of the build (TRELLIM_BINARY, TRELLIM_LAUNCHER, TRELLIM_WINDOWS),
// which variables of the same names in the environment override.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellim::testing {

struct run_options {
  // When not negative, the converter runs with this file-size limit in bytes.
  // SIGXFSZ keeps its default action, which ends a process that writes past
  // the limit, unless the converter takes care of it.
  long long file_size_limit = -1;
  // When not negative, the converter runs with this umask.
  int umask = -1;
  // Standard output goes to this file instead of being captured.
  std::string stdout_path;
  // The captured standard output's pipe holds this many bytes (at least a
  // page) instead of the system's default.
  int stdout_pipe_size = 0;
  // The pipe is filled before the converter starts, so that the converter is
  // held at the first write that reaches it until the test reads.
  bool stdout_pipe_full = false;
  // The converter starts with standard input or output closed.
  bool close_stdin = false;
  bool close_stdout = false;
  // When the tests run as root, the converter runs as the user "nobody"
  // (65534), so that file permissions bind it. It then runs from a copy in
  // the test's own folder, which that user can reach wherever the checkout
  // lives.
  bool unprivileged = false;
  // The converter is ended by SIGALRM when it runs longer than this many
  // seconds, so that a hang fails its test instead of holding the suite.
  unsigned time_limit = 60;
  // The system refuses the converter unnamed files (O_TMPFILE), as some file
  // systems do, so that it takes its fallback: a named temporary file.
  // Linux only (a seccomp filter).
  bool no_unnamed_files = false;
  // The reader of standard output's pipe is gone before the converter
  // starts; with `ignore_sigpipe` the converter starts with SIGPIPE ignored,
  // as some callers leave it.
  bool stdout_reader_gone = false;
  bool ignore_sigpipe = false;
  // Standard error is a pipe whose reader is gone before the converter
  // starts; the run's `err` is then empty.
  bool stderr_reader_gone = false;
  // When not empty, the converter runs under strace, which writes the
  // system calls named in `trace_calls`, with the files behind each
  // descriptor, into this file.
  std::string trace_path;
  std::string trace_calls;
};

struct run_result {
  std::string out;  // standard output, as written
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when the process did not exit normally
  int signal = 0;   // the signal that ended the process, if one did
};

class blackbox : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the converter with `args` in the test's folder. Under Wine, a launch
  // that Wine drops before the converter runs (status 1, no output at all)
  // is tried again, at most twice; the test's output says so.
  [[nodiscard]] run_result run(const std::vector<std::string>& args,
                               const run_options& options = {}) const;

  // The same in two steps, for a test that acts while the converter runs.
  struct started {
    pid_t pid;
    int out_fd;  // standard output's pipe, or -1
  };
  [[nodiscard]] started start(const std::vector<std::string>& args,
                              const run_options& options = {}) const;
  // Waits up to ten seconds for a temporary output to appear anywhere in the
  // test's folder; returns whether one did.
  [[nodiscard]] bool wait_for_temporary_file() const;
  // Waits up to ten seconds until the converter is held in a write to a
  // full pipe (its standard output) for 20 ms on end; returns whether it
  // was.
  [[nodiscard]] static bool wait_until_held(pid_t pid);
  // Sends SIGINT, as often as needed, until the process ends: Wine now and
  // then drops a SIGINT that comes while it is busy, and a user would press
  // Ctrl-C again. Returns whether the process ended within ten tries, a
  // second apart; it is left to `finish` to collect.
  [[nodiscard]] static bool interrupt_until_ended(pid_t pid);
  [[nodiscard]] run_result finish(const started& process) const;

  // Files in the test's folder, by name relative to it.
  [[nodiscard]] std::string path(std::string_view name) const;
  void write_file(std::string_view name, std::string_view bytes) const;
  // Removes the file `name` if it is there.
  void remove_file(std::string_view name) const;
  void make_folder(std::string_view name) const;
  // Makes nested folders whose path, relative to the test's folder, is
  // `length` bytes long, and returns that path. Paths of any length work in
  // every function here that takes a name, beyond what the system takes in
  // one call too.
  [[nodiscard]] std::string make_long_folder(std::size_t length) const;
  // Empties the test's folder.
  void clear_folder() const;
  [[nodiscard]] std::string read_file(std::string_view name) const;
  [[nodiscard]] bool exists(std::string_view name) const;
  // The names in the test's folder and its subfolders, sorted; folders end in '/'.
  [[nodiscard]] std::vector<std::string> folder_contents() const;

  // True when the converter runs through a launcher, which may write to the
  // error stream itself.
  static bool launched();
  // True when the converter is a Windows build: its lines end with CR LF, it
  // gets its arguments in the system's code page, and POSIX-only fault
  // injection (resource limits, /proc, permissions) does not reach it.
  static bool windows();

 private:
  std::string root_;  // holds the working folder and the captured error stream
  std::string work_;  // the converter's current folder
};

// The converter under test, as the build or the environment names it.
std::string converter_binary();

// `lf_text` with "\n" turned into the line end of the build under test; the
// converter's own texts are in expected_texts.h.
std::string text(std::string_view lf_text);

// Data: `size` bytes of a pattern that differs with `seed`, so that a block
// copied out of place or in the wrong order shows.
std::string data(std::size_t size, unsigned seed);
// `size` bytes (4 or more) of data(size, seed) whose last four are chosen so
// that the whole has the CRC-32 `crc`.
std::string data_with_crc(std::size_t size, unsigned seed, std::uint32_t crc);
// `bytes` (4 or more) with their last four changed so that the whole has the
// CRC-32 `crc`.
std::string with_crc(std::string bytes, std::uint32_t crc);
// A 16-byte header with the given counts and flag bytes.
std::string header(std::uint8_t byte4, std::uint8_t byte5, std::uint8_t byte6, std::uint8_t byte7);

// Leaves a socket file at `name` (a path shorter than a socket address holds).
void bind_socket(const std::string& name);

}  // namespace trellim::testing
