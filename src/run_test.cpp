// Black-box tests of a cartridge conversion: the built converter runs in a
// fresh folder, and its standard output, exit status and output file are
// compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "blackbox.h"

namespace trellim::testing {
namespace {

using names = std::vector<std::string>;

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

// Leaves a socket file at `name` (a path shorter than a socket address holds).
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
      {"no program data", {"game.prm", "game.chr"}, not_found("game.prg"), 1},
      {"no program data, no character data", {"game.prm"}, not_found("game.prg"), 1},
      {"program data is a folder", {"game.prm", "game.prg/", "game.chr"}, not_found("game.prg"), 1},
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
      {"0", 0x01, 0x00},  {"4", 0x41, 0x00},   {"16", 0x01, 0x10},  {"255", 0xF1, 0xF0},
      {"+7", 0x71, 0x00}, {" 7 ", 0x71, 0x00}, {"004", 0x41, 0x00}, {"\t66\n", 0x21, 0x40},
  };
  cartridge("H", 16 * kib, 8 * kib);
  for (const row& r : rows) {
    const run_result result = run({"game", r.map_no});
    EXPECT_EQ(result.status, 0) << r.map_no;
    EXPECT_EQ(read_file("game.NES").substr(0, 16), header(1, 1, r.byte6, r.byte7)) << r.map_no;
  }
}

TEST_F(conversion, a_mapper_number_outside_0_to_255_ends_the_run_before_any_file_is_opened) {
  const std::vector<std::string> bad_numbers = {
      "abc",
      "",
      "256",
      "-1",
      "-0",
      "0x10",
      " 12x",
      "4 4",
      "99999999999",
      "1234567890123456789012345678901234567890",  // wraps to a small number in 32 bits
      "4294967300",                                // wraps to 4
  };
  for (const std::string& map_no : bad_numbers) {
    SCOPED_TRACE('"' + map_no + '"');
    // With a whole set and an earlier output, nothing is written...
    clear_folder();
    cartridge("H", 16 * kib, 8 * kib);
    write_file("game.NES", "earlier output");
    run_result result = run({"game", map_no});
    EXPECT_EQ(result.out, banner() + map_no_out_of_range(map_no));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
    // ...and without a parameter file the number is still what is reported,
    // because it is checked before the file is looked for.
    clear_folder();
    result = run({"game", map_no});
    EXPECT_EQ(result.out, banner() + map_no_out_of_range(map_no));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(folder_contents(), names{});
  }
}

TEST_F(conversion, input_names_in_another_letter_case) {
  struct row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::string pasofile;
    std::string expected_out;  // after the banner
    std::string output;        // the output's name, or "" for none
    std::string expected_nes;
    bool posix_only;  // Windows matches folders and several candidates its own way
  };
  const std::string prg = data(100, 1);
  const std::string chr = data(50, 2);
  const std::string other = data(100, 3);
  const std::vector<row> rows = {
      {"an upper-case set",
       {{"GAME.PRM", "H"}, {"GAME.PRG", prg}, {"GAME.CHR", chr}},
       "GAME.PRM",
       report("GAME.prg", 100) + report("GAME.chr", 50) + created("GAME.NES"),
       "GAME.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       false},
      // Messages keep the names as built, and the output is named after the
      // base name as given.
      {"an upper-case set named in lower case",
       {{"GAME.PRM", "H"}, {"GAME.PRG", prg}, {"GAME.CHR", chr}},
       "game",
       report("game.prg", 100) + report("game.chr", 50) + created("game.NES"),
       "game.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       false},
      {"a mixed-case set",
       {{"Game.Prm", "H"}, {"gAME.prg", prg}, {"game.CHR", chr}},
       "GAME",
       report("GAME.prg", 100) + report("GAME.chr", 50) + created("GAME.NES"),
       "GAME.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       false},
      {"an upper-case disk set",
       {{"DISK.PRM", "HDT"}, {"DISK.DKA", prg}, {"DISK.DKB", other}},
       "disk.prm",
       report("disk.dka", 100) + report("disk.dkb", 100) + created("disk.NES"),
       "disk.NES",
       header(8, 0, 0x41, 0) + prg + other,
       false},
      {"the exact name wins over another case",
       {{"game.prm", "H"}, {"game.prg", prg}, {"GAME.PRG", other}, {"game.chr", chr}},
       "game",
       report("game.prg", 100) + report("game.chr", 50) + created("game.NES"),
       "game.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       false},
      {"two candidates in other cases",
       {{"game.prm", "H"}, {"GAME.PRG", prg}, {"Game.prg", other}, {"game.chr", chr}},
       "game",
       not_found("game.prg"),
       "",
       "",
       true},
      {"folders are taken as given",
       {{"sub/game.prm", "H"}, {"sub/game.prg", prg}},
       "SUB/game",
       prm_not_found("SUB/game.prm"),
       "",
       "",
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.posix_only && windows()) {
      continue;
    }
    clear_folder();
    for (const auto& [name, contents] : r.files) {
      const std::string folder = name.substr(0, name.find('/'));
      if (folder != name && !exists(folder)) {
        make_folder(folder);
      }
      write_file(name, contents);
    }
    const names before = folder_contents();
    const run_result result = run({r.pasofile, "4"});
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, r.output.empty() ? 1 : 0);
    if (r.output.empty()) {
      EXPECT_EQ(folder_contents(), before);
    } else {
      EXPECT_TRUE(read_file(r.output) == r.expected_nes);
    }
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
      // Empty character data is measured at 0: no report line, nothing copied.
      {100, 0},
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

TEST_F(conversion, data_the_header_cannot_describe_ends_the_run_before_any_output) {
  struct row {
    std::size_t prg_size;
    std::size_t chr_size;
    std::string expected_out;  // after the banner
  };
  const row rows[] = {
      {4 * mib, 8 * kib, too_large("game.prg")},
      {5 * mib, 0, too_large("game.prg")},
      {16 * kib, 2 * mib, too_large("game.chr")},
      // Empty program data is refused where it is measured, before the
      // character data is looked for.
      {0, 8 * kib, is_empty("game.prg")},
      {0, 0, is_empty("game.prg")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected_out);
    cartridge("x", r.prg_size, r.chr_size);
    write_file("game.NES", "earlier output");
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
  }
}

TEST_F(conversion, empty_program_data_without_character_data) {
  // The character-data file is not looked for, so it is not reported missing.
  write_file("game.prm", "x");
  write_file("game.prg", "");
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + is_empty("game.prg"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(), (names{"game.prg", "game.prm"}));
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

// Inputs that are there but cannot be read, for each kind of input. The
// converter runs as an unprivileged user in a folder it may write, so that a
// run that went on would replace the earlier output; and with a time limit,
// so that a run that waits on a pipe or reads a device without end fails.
TEST_F(conversion, inputs_that_are_there_but_cannot_be_read) {
  if (windows()) {
    GTEST_SKIP() << "needs POSIX permissions, named pipes, sockets and devices";
  }
  enum class kind { no_permission, named_pipe, dev_zero, socket, pipe_of_the_run };
  struct row {
    const char* what;
    std::string prm;
    const char* file;  // the input that cannot be read
    kind made_as;
  };
  const std::vector<row> rows = {
      {"parameter file without permission", "H", "game.prm", kind::no_permission},
      {"program data without permission", "H", "game.prg", kind::no_permission},
      {"character data without permission", "H", "game.chr", kind::no_permission},
      // A, C and D can be read; passing over B would move C and D up.
      {"disk file B without permission", "HD", "game.dkb", kind::no_permission},
      {"parameter file is a named pipe", "H", "game.prm", kind::named_pipe},
      {"program data is a named pipe", "H", "game.prg", kind::named_pipe},
      {"character data is a named pipe", "H", "game.chr", kind::named_pipe},
      {"disk file A is a named pipe", "HD", "game.dka", kind::named_pipe},
      {"program data is a link to /dev/zero", "H", "game.prg", kind::dev_zero},
      {"disk file A is a link to /dev/zero", "HD", "game.dka", kind::dev_zero},
      {"character data is a socket", "H", "game.chr", kind::socket},
      // The converter's standard input, a pipe, whose size cannot be taken.
      {"program data is a link to a pipe", "H", "game.prg", kind::pipe_of_the_run},
  };
  namespace fs = std::filesystem;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    fs::permissions(path(""), fs::perms::all);
    write_file("game.prm", r.prm);
    write_file("game.prg", data(100, 1));
    write_file("game.chr", data(50, 2));
    for (const char* disk : {"game.dka", "game.dkb", "game.dkc", "game.dkd"}) {
      write_file(disk, data(30, 3));
    }
    write_file("game.NES", "earlier output");
    const std::string file = path(r.file);
    if (r.made_as != kind::no_permission) {
      fs::remove(file);
    }
    switch (r.made_as) {
      case kind::no_permission:
        fs::permissions(file, fs::perms::none);
        break;
      case kind::named_pipe:
        ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
        break;
      case kind::dev_zero:
        fs::create_symlink("/dev/zero", file);
        break;
      case kind::socket:
        bind_socket(file);
        break;
      case kind::pipe_of_the_run:
        fs::create_symlink("/proc/self/fd/0", file);
        break;
    }
    const names before = folder_contents();
    run_options options;
    options.unprivileged = true;
    options.time_limit = launched() ? 30 : 1;
    const run_result result = run({"game", "0"}, options);
    EXPECT_EQ(result.out, banner() + cannot_be_read(r.file));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), before);
  }
}

TEST_F(conversion, names_of_any_length_and_any_bytes) {
  const std::string long_folder = std::string(150, 'f') + "/" + std::string(150, 'g');
  std::vector<std::string> bases = {
      std::string(200, 'n'),  // longer than any fixed name buffer
      long_folder + "/game",  // a path of more than 300 bytes
      "with spaces  in it",
      "per%scent%n%d",                                      // never read as a format
      "caf\xc3\xa9 \xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0",   // UTF-8: Latin and Japanese
      "\xd0\xb8\xd0\xb3\xd1\x80\xd0\xb0 \xf0\x9f\x8e\xae",  // Cyrillic, and a character beyond 16
                                                            // bits
  };
  // Windows names are UTF-16, so a name that is not UTF-8 has no Windows form.
  if (!windows()) {
    bases.emplace_back("latin1 \xe9");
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
    std::filesystem::remove(path("game.NES"));
    run_options options;
    options.umask = mask;
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    const auto perms = std::filesystem::status(path("game.NES")).permissions();
    EXPECT_EQ(static_cast<int>(perms), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(conversion, an_earlier_output_keeps_its_permission_bits_and_owner) {
  if (windows()) {
    GTEST_SKIP() << "POSIX permissions and owners";
  }
  cartridge("H", 100, 50);
  for (const mode_t mode : {0600U, 0640U, 0604U}) {
    SCOPED_TRACE(mode);
    write_file("game.NES", "earlier output");
    ASSERT_EQ(chmod(path("game.NES").c_str(), mode), 0);
    // The superuser may set the owner; the test then runs as one.
    const bool set_owner = geteuid() == 0;
    if (set_owner) {
      ASSERT_EQ(chown(path("game.NES").c_str(), 65534, 65534), 0);
    }
    run_options options;
    options.umask = 022;
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    struct stat info {};
    ASSERT_EQ(lstat(path("game.NES").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777U, mode);
    if (set_owner) {
      EXPECT_EQ(info.st_uid, 65534U);
      EXPECT_EQ(info.st_gid, 65534U);
    }
    EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
  }
}

TEST_F(conversion, a_symbolic_link_at_the_output_stays_and_the_file_it_points_to_is_replaced) {
  if (windows()) {
    GTEST_SKIP() << "POSIX symbolic links";
  }
  cartridge("H", 100, 50);
  make_folder("roms");
  write_file("roms/game.nes", "earlier output");
  std::filesystem::create_symlink("roms/game.nes", path("game.NES"));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out,
            banner() + report("game.prg", 100) + report("game.chr", 50) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::filesystem::read_symlink(path("game.NES")), "roms/game.nes");
  EXPECT_TRUE(read_file("roms/game.nes") == game_nes(1, 100, 50));
  EXPECT_EQ(folder_contents(),
            (names{"game.NES", "game.chr", "game.prg", "game.prm", "roms/", "roms/game.nes"}));
}

// An earlier output that the caller could not write in place is left as it
// is, and the run says so before any report line. The folder itself may be
// written by anyone, so only the file's own permissions can stop the run.
TEST_F(conversion, an_earlier_output_the_caller_may_not_write_is_not_replaced) {
  struct row {
    const char* what;
    mode_t mode;
    bool owned_by_nobody;  // else by the test's user
    bool unprivileged;
    bool needs_superuser;  // to give the file away or to write it regardless
    bool posix_only;
    bool replaced;
  };
  // On Windows the first row is the read-only attribute.
  const std::vector<row> rows = {
      {"read-only, the caller's own", 0444, true, true, false, false, false},
      {"someone else's, without write permission for others", 0644, false, true, true, true, false},
      {"read-only, the superuser, who may write it", 0444, false, false, true, true, true},
      {"the caller's own and writable", 0644, true, true, false, false, true},
  };
  const bool superuser = !windows() && geteuid() == 0;
  namespace fs = std::filesystem;
  cartridge("H", 100, 50);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if ((r.needs_superuser && !superuser) || (r.posix_only && windows())) {
      continue;
    }
    fs::permissions(path(""), fs::perms::all);
    fs::remove(path("game.NES"));
    write_file("game.NES", "earlier output");
    if (superuser && r.owned_by_nobody) {
      ASSERT_EQ(chown(path("game.NES").c_str(), 65534, 65534), 0);
    }
    fs::permissions(path("game.NES"), static_cast<fs::perms>(r.mode));
    const names before = folder_contents();
    run_options options;
    options.unprivileged = r.unprivileged && !windows();
    const run_result result = run({"game", "0"}, options);
    if (r.replaced) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
      EXPECT_EQ(fs::status(path("game.NES")).permissions(), static_cast<fs::perms>(r.mode));
    } else {
      EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file("game.NES"), "earlier output");
      EXPECT_EQ(folder_contents(), before);
    }
    fs::permissions(path("game.NES"), fs::perms::owner_all);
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

// Five report lines of 1 KB each outgrow the output stream's buffer of 4 KB,
// so the converter writes to standard output while its temporary output
// exists; a pipe of one page lets the test decide when that write gets
// through.
class held_run : public conversion {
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

TEST_F(held_run, a_reader_of_standard_output_gone_mid_report) {
  run_options options;
  options.stdout_pipe_size = 4096;
  options.stdout_pipe_full = true;
  started process = start({base_, "0"}, options);
  ASSERT_TRUE(wait_for_temporary_file());
  // The reader takes a little and goes, as `head` does.
  char taken[100];
  ASSERT_EQ(read(process.out_fd, taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
  close(process.out_fd);
  process.out_fd = -1;
  expect_ended_cleanly(finish(process), SIGPIPE);
}

TEST_F(held_run, every_signal_that_ends_the_run_removes_the_temporary_file_first) {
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
      run_options options;
      options.stdout_pipe_size = 4096;
      options.stdout_pipe_full = true;
      const started process = start({base_, "0"}, options);
      ASSERT_TRUE(wait_for_temporary_file());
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
      // A block larger than the buffer is written at once and comes up short:
      // the copy stops there, after the bytes read so far; the stream then
      // refuses the next block as well.
      {"program data cut short", "x", 2 * mib, 50, 1000,
       report("game.prg", mib) + write_error() + report("game.chr", 50) + write_error() +
           not_created("game.NES")},
      {"character data cut short", "x", 100, 2 * mib - 1, 20000,
       report("game.prg", 100) + report("game.chr", mib) + write_error() + not_created("game.NES")},
      {"nothing can be written", "x.T", 1, 0, 0,
       report("game.prg", 1) + write_error() + not_created("game.NES")},
      {"header cut short", "x.T", 1, 0, 10,
       report("game.prg", 1) + write_error() + not_created("game.NES")},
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

TEST_F(conversion, a_write_limit_stops_the_copy_of_a_huge_input_at_once) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  // 100 GiB of sparse disk file would take minutes to read to its end.
  write_file("game.prm", "xDT");
  write_file("game.dka", "");
  std::filesystem::resize_file(path("game.dka"), 100ULL * 1024 * mib);
  write_file("game.NES", "earlier output");
  run_options options;
  options.file_size_limit = 1000000;
  options.time_limit = launched() ? 30 : 1;
  const run_result result = run({"game", "0"}, options);
  EXPECT_EQ(result.out, banner() + report("game.dka", static_cast<long long>(mib)) + write_error() +
                            not_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.dka", "game.prm"}));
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
