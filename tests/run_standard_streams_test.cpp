// Black-box tests of the standard streams: a reader of the report that is
// gone, streams closed at the start, messages that cannot be delivered and
// advice that cannot be.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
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

// Advice never changes the outcome. With standard error a pipe whose reader
// is gone, every write of advice fails (and raises SIGPIPE, unless the caller
// ignores it), and the run still ends as it would without advice: the same
// report, the same image, status 0. The list's advice comes after the copy,
// the size advice before the output is made, so both moments are tried.
TEST_F(conversion, advice_that_cannot_be_delivered_changes_nothing) {
  const listed_set listed = pick_listed(
      [](const known_cartridge& c, std::int64_t chr) { return c.map_no > 0 && chr > 0; });
  const int other_no = (*listed.cartridge.map_no + 1) % 256;
  struct row {
    const char* what;
    std::string prg;
    std::string chr;
    int map_no;
    bool ignore_sigpipe;
  };
  const std::vector<row> rows = {
      {"the list knows another number", listed.prg, listed.chr, other_no, false},
      {"program data not in whole units", data(40000, 1), data(8 * kib, 2), 4, false},
      {"character data not in whole units", data(32 * kib, 1), data(12000, 2), 4, false},
      {"all three, SIGPIPE ignored by the caller", listed.prg + "x", listed.chr + "y", 4, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (windows() && !r.ignore_sigpipe) {
      // Windows has no SIGPIPE; the ignored row tries the failed write.
      continue;
    }
    clear_folder();
    write_file("game.prm", "H");
    write_file("game.prg", r.prg);
    write_file("game.chr", r.chr);
    run_options options;
    options.stderr_reader_gone = true;
    options.ignore_sigpipe = r.ignore_sigpipe;
    const run_result result = run({"game", std::to_string(r.map_no)}, options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, banner() + report("game.prg", static_cast<long long>(r.prg.size())) +
                              report("game.chr", static_cast<long long>(r.chr.size())) +
                              created("game.NES"));
    const auto byte = [](std::size_t value) { return static_cast<std::uint8_t>(value); };
    EXPECT_TRUE(read_file("game.NES") ==
                header(byte(r.prg.size() / 16384), byte(r.chr.size() / 8192),
                       byte(0x01 | ((r.map_no & 0x0F) << 4)), byte(r.map_no & 0xF0)) +
                    r.prg + r.chr);
    EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
  }
}

}  // namespace
}  // namespace trellim::testing
