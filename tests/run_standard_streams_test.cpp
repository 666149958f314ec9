// Black-box tests of the standard streams: a reader of the report that is
// gone, streams closed at the start and messages that cannot be delivered.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

// The reader of the report is gone before the converter writes its first
// line out (the report is short enough to wait in the stream's buffer until
// then): every line but the last goes out before the image takes its place,
// so the earlier image stays.
TEST_F(conversion, a_reader_of_the_report_gone_before_the_end_keeps_the_earlier_image) {
  struct row {
    const char* what;
    bool ignore_sigpipe;
  };
  const row rows[] = {
      {"SIGPIPE ends the run", false},
      {"SIGPIPE ignored by the caller: the write fails", true},
  };
  cartridge("H", 100, 50);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (windows() && !r.ignore_sigpipe) {
      continue;
    }
    write_file("game.NES", "earlier output");
    run_options options;
    options.stdout_reader_gone = true;
    options.ignore_sigpipe = r.ignore_sigpipe;
    const run_result result = run({"game", "0"}, options);
    if (r.ignore_sigpipe) {
      EXPECT_EQ(result.status, 1);
    } else {
      EXPECT_EQ(result.signal, SIGPIPE);
    }
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
  }
}

// With standard input and output closed, no file of the run may take their
// numbers: the report would land inside the image. The names are long so
// that the report outgrows the output stream's buffer.
TEST_F(conversion, closed_standard_streams_never_receive_the_image) {
  if (windows()) {
    GTEST_SKIP() << "POSIX descriptors";
  }
  const std::string base = make_long_folder(4000) + "/game";
  write_file(base + ".prm", "H");
  write_file(base + ".prg", data(32 * kib, 1));
  const std::string image = header(2, 0, 0x41, 0) + data(32 * kib, 1);
  struct row {
    bool close_stdin;
    bool close_stdout;
    int status;  // a closed standard output fails the run, as any lost message does
  };
  const row rows[] = {{true, true, 1}, {false, true, 1}, {true, false, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.close_stdin) + std::to_string(r.close_stdout));
    write_file(base + ".NES", "earlier output");
    run_options options;
    options.close_stdin = r.close_stdin;
    options.close_stdout = r.close_stdout;
    const run_result result = run({base, "4"}, options);
    EXPECT_EQ(result.status, r.status);
    if (!r.close_stdout) {
      EXPECT_EQ(result.out, banner() + chr_not_found(base + ".chr") +
                                report(base + ".prg", 32 * kib) + created(base + ".NES"));
    }
    EXPECT_EQ(read_file(base + ".NES").size(), image.size());
    EXPECT_TRUE(read_file(base + ".NES") == image);
    EXPECT_EQ(folder_contents().size(), 20U + 3U);  // the folders and the three files
  }
}

TEST_F(conversion, messages_that_cannot_be_delivered_fail_the_run) {
  if (windows()) {
    GTEST_SKIP() << "needs /dev/full";
  }
  cartridge("x", 100, 50);
  write_file("game.NES", "earlier output");
  run_options options;
  // The report goes out before the image would take its place.
  options.stdout_path = "/dev/full";
  EXPECT_EQ(run({"game", "0"}, options).status, 1);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  options.stdout_path = "/dev/null";
  EXPECT_EQ(run({"game", "0"}, options).status, 0);
  EXPECT_TRUE(read_file("game.NES") == game_nes(0, 100, 50));
}

}  // namespace
}  // namespace trellim::testing
