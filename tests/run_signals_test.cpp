// Black-box tests of runs ended part-way: by a signal, by SIGKILL, or by
// Ctrl-C on Windows. Each leaves the earlier output as it was and no
// temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

// Five report lines of 1 KB each outgrow the output stream's buffer of 4 KB,
// so the converter writes to standard output while its new file exists; a
// pipe of one page lets the test decide when that write gets through. Each
// test runs with the unnamed new file that the converter makes on Linux, and
// with the named temporary file it falls back to where the file system
// refuses unnamed ones.
enum class new_file { unnamed, named };
void PrintTo(new_file kind, std::ostream* out) {
  *out << (kind == new_file::unnamed ? "unnamed" : "named");
}

class held_run : public conversion, public ::testing::WithParamInterface<new_file> {
 protected:
  void SetUp() override {
    conversion::SetUp();
    if (windows()) {
      GTEST_SKIP() << "POSIX signals and pipes";
    }
    base_ = make_long_folder(1000) + "/game";
    write_file(base_ + ".prm", "xD");
    write_file(base_ + ".chr", data(100, 2));
    for (const char* disk : {".dka", ".dkb", ".dkc", ".dkd"}) {
      write_file(base_ + disk, data(1000, 10));
    }
    write_file(base_ + ".NES", "earlier output");
    before_ = folder_contents();
  }
  // Starts the converter and waits until it is held in a write of its
  // report, with its new file made.
  [[nodiscard]] started start_held() const {
    run_options options;
    options.stdout_pipe_size = 4096;
    options.stdout_pipe_full = true;
    options.no_unnamed_files = GetParam() == new_file::named;
    const started process = start({base_, "0"}, options);
    EXPECT_TRUE(wait_until_held(process.pid));
    // The named file is there to be removed: the signal handler is what the
    // test tries.
    if (GetParam() == new_file::named) {
      EXPECT_TRUE(wait_for_temporary_file());
    }
    return process;
  }
  // The run ended by `signal_number` (or by `other`, when two were sent at
  // once and the system took that one first) and left the folder as it was.
  void expect_ended_cleanly(const run_result& result, int signal_number, int other = 0) const {
    if (other == 0 || result.signal != other) {
      EXPECT_EQ(result.signal, signal_number);
    }
    EXPECT_EQ(read_file(base_ + ".NES"), "earlier output");
    EXPECT_EQ(folder_contents(), before_);
  }

  std::string base_;
  names before_;
};

INSTANTIATE_TEST_SUITE_P(new_file, held_run, ::testing::Values(new_file::unnamed, new_file::named),
                         [](const ::testing::TestParamInfo<new_file>& info) {
                           return info.param == new_file::unnamed ? "unnamed" : "named";
                         });

TEST_P(held_run, a_reader_of_standard_output_gone_mid_report) {
  started process = start_held();
  // The reader takes a little and goes, as `head` does.
  char taken[100];
  ASSERT_EQ(read(process.out_fd, taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
  close(process.out_fd);
  process.out_fd = -1;
  expect_ended_cleanly(finish(process), SIGPIPE);
}

TEST_P(held_run, every_signal_that_ends_the_run_removes_the_temporary_file_first) {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
  // A launcher such as valgrind keeps real-time signals, and those that
  // report a program's own faults, for itself.
  if (!launched()) {
    signals.insert(signals.end(), {SIGSYS, SIGTRAP, SIGABRT, SIGRTMIN, SIGRTMAX});
  }
  // Each signal alone, twice in quick succession, and followed by another
  // ending signal: the second must not cut the removal short.
  enum class follow_up { none, same_again, another };
  for (const int signal_number : signals) {
    for (const follow_up then : {follow_up::none, follow_up::same_again, follow_up::another}) {
      SCOPED_TRACE(std::to_string(signal_number) + " then " +
                   std::to_string(static_cast<int>(then)));
      const started process = start_held();
      const int other = signal_number == SIGTERM ? SIGINT : SIGTERM;
      ASSERT_EQ(kill(process.pid, signal_number), 0);
      if (then == follow_up::same_again) {
        ASSERT_EQ(kill(process.pid, signal_number), 0);
      } else if (then == follow_up::another) {
        ASSERT_EQ(kill(process.pid, other), 0);
      }
      expect_ended_cleanly(finish(process), signal_number, then == follow_up::another ? other : 0);
    }
  }
}

// SIGKILL cannot be caught: only a file without a name is sure to go with
// the process.
TEST_P(held_run, a_killed_run_leaves_nothing) {
  if (GetParam() == new_file::named) {
    GTEST_SKIP() << "a named temporary file outlives SIGKILL, as "
                    "sigkill_leaves_the_named_temporary_file_and_the_earlier_output tries; the "
                    "unnamed one is the remedy";
  }
  const started process = start_held();
  ASSERT_EQ(kill(process.pid, SIGKILL), 0);
  expect_ended_cleanly(finish(process), SIGKILL);
}

// Where the file system refuses unnamed files, nothing can remove the named
// temporary file of a run ended by SIGKILL: it stays beside the earlier
// output, which is untouched, under the name the manual tells the user to
// look for, and it is the only thing the run leaves.
TEST_F(conversion, sigkill_leaves_the_named_temporary_file_and_the_earlier_output) {
  if (windows()) {
    GTEST_SKIP() << "POSIX signals";
  }
  write_file("game.prm", "xD");
  for (const char* disk : {".dka", ".dkb", ".dkc", ".dkd"}) {
    write_file(std::string("game") + disk, data(1000, 10));
  }
  write_file("game.NES", "earlier output");
  const names before = folder_contents();
  run_options options;
  options.stdout_pipe_size = 4096;
  options.stdout_pipe_full = true;
  options.no_unnamed_files = true;
  const started process = start({"game", "0"}, options);
  ASSERT_TRUE(wait_for_temporary_file());
  ASSERT_TRUE(wait_until_held(process.pid));
  ASSERT_EQ(kill(process.pid, SIGKILL), 0);
  const run_result result = finish(process);
  EXPECT_EQ(result.signal, SIGKILL);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  names after = folder_contents();
  ASSERT_EQ(after.size(), before.size() + 1);
  const std::string left = after.front();
  EXPECT_EQ(left, ".trellim-" + std::to_string(process.pid) + "-0.tmp");
  after.erase(after.begin());
  EXPECT_EQ(after, before);
}

// On Windows a console control handler does what the signal handlers do on
// POSIX. Wine turns SIGINT into the Ctrl-C event for the program.
TEST_F(conversion, ctrl_c_ends_a_windows_run_and_removes_its_temporary_file) {
  if (!windows()) {
    GTEST_SKIP() << "the POSIX build's signals are tried by held_run";
  }
  const std::string base = make_long_folder(1000) + "/game";
  write_file(base + ".prm", "xD");
  write_file(base + ".chr", data(100, 2));
  for (const char* disk : {".dka", ".dkb", ".dkc", ".dkd"}) {
    write_file(base + disk, data(1000, 10));
  }
  write_file(base + ".NES", "earlier output");
  const names before = folder_contents();
  run_options options;
  options.stdout_pipe_size = 4096;
  options.stdout_pipe_full = true;
  const started process = start({base, "0"}, options);
  ASSERT_TRUE(wait_for_temporary_file());
  ASSERT_TRUE(wait_until_held(process.pid));
  ASSERT_TRUE(interrupt_until_ended(process.pid));
  const run_result result = finish(process);
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(read_file(base + ".NES"), "earlier output");
  EXPECT_EQ(folder_contents(), before);
}

}  // namespace
}  // namespace trellim::testing
