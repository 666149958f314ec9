// Black-box tests of a cartridge conversion: the built converter runs in a
// fresh folder, and its standard output, exit status and output file are
// compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "blackbox.h"

namespace trellim::testing {
namespace {

using names = std::vector<std::string>;

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

class conversion : public blackbox {
 protected:
  // A cartridge set "game" with the given parameter line and data sizes.
  void cartridge(const std::string& prm, std::size_t prg_size, std::size_t chr_size) const {
    write_file("game.prm", prm);
    write_file("game.prg", data(prg_size, 1));
    write_file("game.chr", data(chr_size, 2));
  }
  // The output a complete cartridge run of `cartridge` gives.
  static std::string game_nes(std::uint8_t byte6, std::size_t prg_size, std::size_t chr_size) {
    return header(static_cast<std::uint8_t>(prg_size / 16384),
                  static_cast<std::uint8_t>(chr_size / 8192), byte6, 0) +
           data(prg_size, 1) + data(chr_size, 2);
  }
  static void expect_no_error_stream(const run_result& result) {
    if (!launched()) {
      EXPECT_EQ(result.err, "");
    }
  }
};

TEST_F(conversion, typical_run) {
  cartridge("H\r\n", 128 * kib, 128 * kib);
  const run_result result = run({"game", "4"});
  EXPECT_EQ(result.out, banner() + report("game.prg", 131072) + report("game.chr", 131072) +
                            created("game.NES"));
  EXPECT_EQ(result.status, 0);
  expect_no_error_stream(result);
  const std::string nes = read_file("game.NES");
  EXPECT_EQ(nes.substr(0, 16), std::string("NES\x1A\x08\x10\x41\x00", 8) + std::string(8, '\0'));
  EXPECT_TRUE(nes == game_nes(0x41, 128 * kib, 128 * kib));
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
}

TEST_F(conversion, wrong_argument_count_prints_only_the_usage) {
  cartridge("H", 16 * kib, 8 * kib);
  const std::vector<std::vector<std::string>> argument_lists = {
      {}, {"game"}, {"game", "4", "extra"}};
  for (const auto& args : argument_lists) {
    const run_result result = run(args);
    EXPECT_EQ(result.out, usage()) << args.size();
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(exists("game.NES"));
}

TEST_F(conversion, the_prm_ending_is_cut_once_and_names_keep_their_case) {
  struct row {
    const char* pasofile;
    const char* base_name;
  };
  const row rows[] = {
      {"game.prm", "game"}, {"game.PRM", "game"}, {"game", "game"},       {"GAME.PRM", "GAME"},
      {".prm", ".prm"},     {"x.prm", "x"},       {"a.prm.prm", "a.prm"},
  };
  for (const row& r : rows) {
    // Letter case may not tell names apart (it does not on Windows).
    clear_folder();
    const std::string base = r.base_name;
    write_file(base + ".prm", "H");
    write_file(base + ".prg", data(100, 1));
    write_file(base + ".chr", "");
    const run_result result = run({r.pasofile, "0"});
    EXPECT_EQ(result.out, banner() + report(base + ".prg", 100) + created(base + ".NES"))
        << r.pasofile;
    EXPECT_EQ(result.status, 0) << r.pasofile;
    EXPECT_TRUE(read_file(base + ".NES") == header(0, 0, 1, 0) + data(100, 1)) << r.pasofile;
  }
}

TEST_F(conversion, missing_inputs) {
  struct row {
    const char* what;
    std::vector<std::string> files;  // files of the set that exist ("name/" is a folder)
    std::string expected_out;        // after the banner
    int status;
  };
  const std::vector<row> rows = {
      {"no parameter file", {"game.prg", "game.chr"}, prm_not_found("game.prm"), 1},
      {"parameter file is a folder", {"game.prm/", "game.prg"}, prm_not_found("game.prm"), 1},
      // The character-data file is not looked for once the program data is missing.
      {"no program data", {"game.prm", "game.chr"}, prg_not_found("game.prg"), 1},
      {"no program data, no character data", {"game.prm"}, prg_not_found("game.prg"), 1},
      {"program data is a folder",
       {"game.prm", "game.prg/", "game.chr"},
       prg_not_found("game.prg"),
       1},
      {"no character data",
       {"game.prm", "game.prg"},
       chr_not_found("game.chr") + report("game.prg", 100) + created("game.NES"),
       0},
      {"character data is a folder",
       {"game.prm", "game.prg", "game.chr/"},
       chr_not_found("game.chr") + report("game.prg", 100) + created("game.NES"),
       0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    for (const std::string& file : r.files) {
      if (file.back() == '/') {
        make_folder(file);
      } else {
        write_file(file, file == "game.prm" ? "H" : data(100, 1));
      }
    }
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, r.status);
    if (r.status == 0) {
      EXPECT_TRUE(read_file("game.NES") == header(0, 0, 1, 0) + data(100, 1));
    } else {
      EXPECT_FALSE(exists("game.NES"));
    }
  }
}

TEST_F(conversion, parameter_letters) {
  const std::string pad = "............";  // positions 2 to 13
  struct row {
    std::string prm;
    std::uint8_t byte6;
    bool chr_copied;
  };
  const std::vector<row> rows = {
      {"", 0x00, true},  // an empty parameter file: no flags, character data looked for
      {"H", 0x01, true},
      {"M", 0x08, true},
      {"N", 0x08, true},
      {"h", 0x00, true},
      {"H." + pad + "E", 0x03, true},
      {"x." + pad + "e", 0x00, true},
      {"x." + pad + "\nE", 0x00, true},
      {"x.T", 0x00, false},
      {"x.D", 0x00, false},
      {"x.t", 0x00, true},
      {"x.d", 0x00, true},
      {"x\x1A"
       "T",
       0x00, true},  // the end mark comes first
      {"x.\r\nT", 0x00, true},
      {std::string("\x80\xff\x00\x1b\x7f garbage", 13), 0x00, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("parameter line \"" + r.prm + '"');
    cartridge(r.prm, 16 * kib, 8 * kib);
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.status, 0);
    const std::string nes = read_file("game.NES");
    if (r.chr_copied) {
      EXPECT_EQ(result.out, banner() + report("game.prg", 16384) + report("game.chr", 8192) +
                                created("game.NES"));
      EXPECT_TRUE(nes == game_nes(r.byte6, 16 * kib, 8 * kib));
    } else {
      EXPECT_EQ(result.out, banner() + report("game.prg", 16384) + created("game.NES"));
      EXPECT_TRUE(nes == header(1, 0, r.byte6, 0) + data(16 * kib, 1));
    }
  }
}

TEST_F(conversion, mapper_number_reaches_bytes_6_and_7) {
  struct row {
    const char* map_no;
    std::uint8_t byte6;
    std::uint8_t byte7;
  };
  const row rows[] = {
      {"0", 0x01, 0x00},
      {"4", 0x41, 0x00},
      {"16", 0x01, 0x10},
      {"255", 0xF1, 0xF0},
      {"256", 0x01, 0x00},
      {"-1", 0xF1, 0x00},
      {"abc", 0x01, 0x00},
      {" 12x", 0xC1, 0x00},
      {"+7", 0x71, 0x00},
      {"-0", 0x01, 0x00},
      {"1234567890123456789012345678901234567890", 0x21, 0xE0},
  };
  cartridge("H", 16 * kib, 8 * kib);
  for (const row& r : rows) {
    const run_result result = run({"game", r.map_no});
    EXPECT_EQ(result.status, 0) << r.map_no;
    EXPECT_EQ(read_file("game.NES").substr(0, 16), header(1, 1, r.byte6, r.byte7)) << r.map_no;
  }
}

TEST_F(conversion, sizes_round_down_in_the_header_and_are_copied_whole) {
  struct row {
    std::size_t prg_size;
    std::size_t chr_size;
  };
  const row rows[] = {
      {16383, 8191},         // below one unit: counts 0, every byte copied
      {16384, 8192},         // one unit each
      {40 * kib, 12 * kib},  // counts 2 and 1
      {1, 1},
      {mib, mib},                  // exactly the transfer buffer
      {mib + 1, mib + 1},          // one byte more: copied whole
      {4 * mib - 1, 2 * mib - 1},  // the largest sizes the header can count
      // An empty file is measured at 0: no report line, nothing copied.
      {100, 0},
      {0, 100},
      {0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.prg_size) + " and " + std::to_string(r.chr_size));
    cartridge("x", r.prg_size, r.chr_size);
    const run_result result = run({"game", "0"});
    std::string reports;
    if (r.prg_size != 0) {
      reports += report("game.prg", static_cast<long long>(r.prg_size));
    }
    if (r.chr_size != 0) {
      reports += report("game.chr", static_cast<long long>(r.chr_size));
    }
    EXPECT_EQ(result.out, banner() + reports + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(read_file("game.NES") == game_nes(0, r.prg_size, r.chr_size));
  }
}

TEST_F(conversion, a_size_the_header_cannot_count_ends_the_run_before_any_output) {
  struct row {
    std::size_t prg_size;
    std::size_t chr_size;
    const char* too_large_file;
  };
  const row rows[] = {
      {4 * mib, 8 * kib, "game.prg"},
      {5 * mib, 0, "game.prg"},
      {16 * kib, 2 * mib, "game.chr"},
  };
  write_file("game.NES", "earlier output");
  for (const row& r : rows) {
    cartridge("x", r.prg_size, r.chr_size);
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + too_large(r.too_large_file));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
  }
}

TEST_F(conversion, a_sparse_program_data_file_of_3_gib_is_too_large) {
  write_file("game.prm", "x");
  write_file("game.chr", data(100, 2));
  write_file("game.prg", "");
  std::filesystem::resize_file(path("game.prg"), 3ULL * 1024 * mib);
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + too_large("game.prg"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(), (names{"game.chr", "game.prg", "game.prm"}));
}

TEST_F(conversion, a_size_that_cannot_be_taken_is_too_large) {
  if (windows()) {
    GTEST_SKIP() << "needs /proc, which only the POSIX build sees";
  }
  // The converter's standard input is an empty pipe, which has no size.
  write_file("game.prm", "x");
  std::filesystem::create_symlink("/proc/self/fd/0", path("game.prg"));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + too_large("game.prg"));
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(exists("game.NES"));
}

TEST_F(conversion, names_of_any_length_and_any_bytes) {
  const std::string long_folder = std::string(150, 'f') + "/" + std::string(150, 'g');
  std::vector<std::string> bases = {
      std::string(200, 'n'),  // longer than any fixed name buffer
      long_folder + "/game",  // a path of more than 300 bytes
      "with spaces  in it",
  };
  // A Windows program gets its arguments in the system's code page, which
  // cannot hold every byte a POSIX name may carry.
  if (!windows()) {
    bases.emplace_back("caf\xc3\xa9 \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0");  // UTF-8
    bases.emplace_back("latin1 \xe9");                                       // not UTF-8
  }
  make_folder(long_folder);
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    write_file(base + ".prm", "H");
    write_file(base + ".prg", data(100, 1));
    write_file(base + ".chr", data(50, 2));
    const run_result result = run({base + ".prm", "0"});
    EXPECT_EQ(result.out, banner() + report(base + ".prg", 100) + report(base + ".chr", 50) +
                              created(base + ".NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(read_file(base + ".NES") == header(0, 0, 1, 0) + data(100, 1) + data(50, 2));
  }
}

TEST_F(conversion, an_earlier_output_is_replaced) {
  cartridge("H", 100, 50);
  write_file("game.NES", std::string(100000, 'o'));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
}

TEST_F(conversion, an_output_blocked_by_a_folder_ends_the_run_before_any_copy) {
  cartridge("H", 100, 50);
  make_folder("game.NES");
  write_file("game.NES/keep", "inside");
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(),
            (names{"game.NES/", "game.NES/keep", "game.chr", "game.prg", "game.prm"}));
}

TEST_F(conversion, an_output_folder_that_cannot_be_written) {
  if (windows()) {
    GTEST_SKIP() << "needs POSIX permissions";
  }
  make_folder("sub");
  write_file("sub/game.prm", "H");
  write_file("sub/game.prg", data(100, 1));
  write_file("sub/game.chr", data(50, 2));
  namespace fs = std::filesystem;
  const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
  for (const std::string& folder : {path("../"), path(""), path("sub")}) {
    fs::permissions(folder, read_and_enter);
  }
  for (const char* file : {"sub/game.prm", "sub/game.prg", "sub/game.chr"}) {
    fs::permissions(path(file),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  run_options options;
  options.unprivileged = true;
  const run_result result = run({"sub/game", "0"}, options);
  EXPECT_EQ(result.out, banner() + cannot_be_created("sub/game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(), (names{"sub/", "sub/game.chr", "sub/game.prg", "sub/game.prm"}));
}

TEST_F(conversion, the_output_gets_the_permissions_of_a_new_file) {
  if (windows()) {
    GTEST_SKIP() << "POSIX permissions";
  }
  cartridge("H", 100, 50);
  for (const int mask : {022, 077, 0}) {
    run_options options;
    options.umask = mask;
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    const auto perms = std::filesystem::status(path("game.NES")).permissions();
    EXPECT_EQ(static_cast<int>(perms), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(conversion, an_interrupted_run_leaves_the_earlier_output_and_no_temporary_file) {
  if (windows()) {
    GTEST_SKIP() << "POSIX signals";
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    clear_folder();
    write_file("game.prm", "xDT");
    write_file("game.NES", "earlier output");
    // A disk file that is a named pipe holds the converter in the middle of
    // its copy for as long as the test wants.
    ASSERT_EQ(mkfifo(path("game.dka").c_str(), 0600), 0);
    const started process = start({"game", "0"});
    const int pipe_fd = open(path("game.dka").c_str(), O_WRONLY);  // waits for the converter
    ASSERT_GE(pipe_fd, 0);
    ASSERT_EQ(write(pipe_fd, "data", 4), 4);
    // The temporary output appears once the copy has begun.
    for (int wait = 0; wait < 1000 && folder_contents().size() < 4; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(folder_contents().size(), 4U);
    ASSERT_EQ(kill(process.pid, signal_number), 0);
    const run_result result = finish(process);
    close(pipe_fd);
    EXPECT_EQ(result.signal, signal_number);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), (names{"game.NES", "game.dka", "game.prm"}));
  }
}

// Write errors: the converter runs with a file-size limit, so its writes stop
// short at that many bytes of the output.
TEST_F(conversion, write_errors_never_end_in_success_and_keep_the_earlier_output) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  struct row {
    const char* what;
    std::string prm;
    std::size_t prg_size;
    std::size_t chr_size;
    long long limit;
    std::string expected_out;  // after the banner
  };
  const std::vector<row> rows = {
      // Small blocks stay in the stream's buffer, so only the final close
      // meets the limit: at the first byte, or at the very last one.
      {"only the close fails", "x", 1000, 2000, 500,
       report("game.prg", 1000) + report("game.chr", 2000) + write_error() +
           not_created("game.NES")},
      {"one byte short", "x", 100, 50, 16 + 100 + 49,
       report("game.prg", 100) + report("game.chr", 50) + write_error() + not_created("game.NES")},
      // A block larger than the buffer is written at once and comes up short;
      // the stream then refuses the next block as well.
      {"program data cut short", "x", 2 * mib, 50, 1000,
       report("game.prg", 2 * mib) + write_error() + report("game.chr", 50) + write_error() +
           not_created("game.NES")},
      {"character data cut short", "x", 100, 2 * mib - 1, 20000,
       report("game.prg", 100) + report("game.chr", 2 * mib - 1) + write_error() +
           not_created("game.NES")},
      {"header alone, close fails", "x.T", 0, 0, 0, write_error() + not_created("game.NES")},
      {"header cut short", "x.T", 0, 0, 10, write_error() + not_created("game.NES")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A launcher such as valgrind writes files of its own at start-up.
    if (launched() && r.limit < 256) {
      std::cout << "skipped under the launcher: " << r.what << '\n';
      continue;
    }
    cartridge(r.prm, r.prg_size, r.chr_size);
    write_file("game.NES", "earlier output");
    run_options options;
    options.file_size_limit = r.limit;
    const run_result result = run({"game", "0"}, options);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
  }
}

TEST_F(conversion, output_fits_the_file_size_limit_exactly) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  cartridge("x", 100, 50);
  run_options options;
  options.file_size_limit = 16 + 100 + 50;
  const run_result result = run({"game", "0"}, options);
  EXPECT_EQ(result.out,
            banner() + report("game.prg", 100) + report("game.chr", 50) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
}

TEST_F(conversion, messages_that_cannot_be_delivered_fail_the_run) {
  if (windows()) {
    GTEST_SKIP() << "needs /dev/full";
  }
  cartridge("x", 100, 50);
  run_options options;
  options.stdout_path = "/dev/full";
  EXPECT_EQ(run({"game", "0"}, options).status, 1);
  options.stdout_path = "/dev/null";
  EXPECT_EQ(run({"game", "0"}, options).status, 0);
}

}  // namespace
}  // namespace trellim::testing
