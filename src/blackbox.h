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
  // When the tests run as root, the converter runs as the user "nobody"
  // (65534), so that file permissions bind it.
  bool unprivileged = false;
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

  // Runs the converter with `args` in the test's folder.
  [[nodiscard]] run_result run(const std::vector<std::string>& args,
                               const run_options& options = {}) const;

  // The same in two steps, for a test that acts while the converter runs.
  struct started {
    pid_t pid;
    int out_fd;  // standard output's pipe, or -1
  };
  [[nodiscard]] started start(const std::vector<std::string>& args,
                              const run_options& options = {}) const;
  [[nodiscard]] run_result finish(const started& process) const;

  // Files in the test's folder, by name relative to it.
  [[nodiscard]] std::string path(std::string_view name) const;
  void write_file(std::string_view name, std::string_view bytes) const;
  void make_folder(std::string_view name) const;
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

// The converter's messages with "\n" turned into the line end of the build
// under test.
std::string text(std::string_view lf_text);
std::string usage();
std::string banner();
std::string report(std::string_view name, long long get_len);
std::string created(std::string_view nes);
std::string not_created(std::string_view nes);
std::string prm_not_found(std::string_view name);
std::string prg_not_found(std::string_view name);
std::string chr_not_found(std::string_view name);
std::string too_large(std::string_view name);
std::string cannot_be_created(std::string_view name);
std::string write_error();
std::string read_error();

// Data: `size` bytes of a pattern that differs with `seed`, so that a block
// copied out of place or in the wrong order shows.
std::string data(std::size_t size, unsigned seed);
// A 16-byte header with the given counts and flag bytes.
std::string header(std::uint8_t byte4, std::uint8_t byte5, std::uint8_t byte6, std::uint8_t byte7);

}  // namespace trellim::testing
