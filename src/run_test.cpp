// Black-box tests of a cartridge conversion: the built converter runs in a
// fresh folder, and its standard output, exit status and output file are
// compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "blackbox.h"
#include "known_cartridges.h"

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
      {},          {"game"},  {"game", "4", "extra"}, {"--help", "4", "x"},
      {"--HELP"},  {"-help"}, {"--version=1"},        {"-v"},
      {"-h", "4"},  // two arguments: a set named -h, which is not there
  };
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    const run_result result = run(args);
    if (args.size() == 2) {
      EXPECT_EQ(result.out, banner() + prm_not_found("-h.prm"));
    } else {
      EXPECT_EQ(result.out, usage());
    }
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(exists("game.NES"));
}

TEST_F(conversion, help_and_version) {
  const std::string help =
      usage() + text(
                    "Turns an NES game kept as a Pasofami file set (pasofile.prm with .prg and\n"
                    ".chr, or with .dka to .dkd) into one iNES image, pasofile.NES, that\n"
                    "emulators load: the data copied byte for byte behind a 16-byte header.\n"
                    "\n"
                    "map-no is the mapper number of the game's board, 0 to 255. Give auto to\n"
                    "take it from trellim's list of known cartridges, which finds the game by\n"
                    "its data; or look up the game's iNES header, or see the common boards in\n"
                    "the manual.\n"
                    "\n"
                    "More: man trellim (on Windows, trellim-manual.txt beside trellim.exe).\n");
  struct row {
    const char* option;
    std::string expected_out;
  };
  const row rows[] = {
      {"--help", help},
      {"-h", help},
      {"--version", text("trellim " TRELLIM_VERSION "\n")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.option);
    const run_result result = run({r.option});
    EXPECT_EQ(result.out, r.expected_out);
    EXPECT_EQ(result.status, 0);
    expect_no_error_stream(result);
  }
  EXPECT_EQ(folder_contents(), names{});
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

// Cartridges picked from the list of known cartridges, with the data that
// has their checksums; the data itself is made up.
struct listed_set {
  known_cartridge cartridge;
  std::string prg;
  std::string chr;  // empty for a board with character RAM
};

// The first cartridge of the list with sizes the header can count in whole
// units that `wanted` accepts.
template <typename wanted_t>
listed_set pick_listed(wanted_t wanted) {
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const data_key prg = known_prg(i);
    const data_key chr = known_chr(i);
    const known_cartridge cartridge = describe(i);
    if (prg.size % 16384 == 0 && prg.size < 4 * static_cast<std::int64_t>(mib) &&
        chr.size % 8192 == 0 && chr.size < 2 * static_cast<std::int64_t>(mib) &&
        wanted(cartridge, chr.size)) {
      return {cartridge, data_with_crc(static_cast<std::size_t>(prg.size), 1, prg.crc),
              chr.size == 0 ? std::string()
                            : data_with_crc(static_cast<std::size_t>(chr.size), 2, chr.crc)};
    }
  }
  ADD_FAILURE() << "no such cartridge in the list";
  return {};
}

TEST_F(conversion, auto_takes_the_mapper_number_from_the_list_of_known_cartridges) {
  struct row {
    const char* what;
    listed_set set;
  };
  const std::vector<row> rows = {
      {"program and character data", pick_listed([](const known_cartridge& c, std::int64_t chr) {
         return c.map_no > 0 && chr > 0;
       })},
      {"character RAM, no character data",
       pick_listed(
           [](const known_cartridge& c, std::int64_t chr) { return c.map_no > 0 && chr == 0; })},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    const known_cartridge& known = r.set.cartridge;
    ASSERT_TRUE(known.map_no);
    const bool has_chr = !r.set.chr.empty();
    write_file("game.prm", has_chr ? "H" : "H.T");
    write_file("game.prg", r.set.prg);
    if (has_chr) {
      write_file("game.chr", r.set.chr);
    }
    write_file("game.NES", "earlier output");
    const run_result result = run({"game", "auto"});
    std::string expected = banner() + report("game.prg", static_cast<long long>(r.set.prg.size()));
    if (has_chr) {
      expected += report("game.chr", static_cast<long long>(r.set.chr.size()));
    }
    EXPECT_EQ(result.out,
              expected + known_line(known.title, known.board, *known.map_no) + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The image is the one the number itself would have made.
    const std::string image = read_file("game.NES");
    EXPECT_EQ(run({"game", std::to_string(*known.map_no)}).status, 0);
    EXPECT_TRUE(image == read_file("game.NES"));
    EXPECT_EQ(static_cast<std::uint8_t>(image[6]) >> 4, *known.map_no & 0x0F);
    EXPECT_EQ(static_cast<std::uint8_t>(image[7]) >> 4, *known.map_no >> 4);
  }
}

// Nothing is guessed: a set the list does not know, or knows without a
// number, and a disk set make no image.
TEST_F(conversion, auto_refuses_what_the_list_cannot_number) {
  const listed_set no_number =
      pick_listed([](const known_cartridge& c, std::int64_t chr) { return !c.map_no && chr > 0; });
  struct row {
    const char* what;
    std::string prm;
    std::string prg;
    std::string chr;
    std::string expected_out;  // after the banner
  };
  const std::vector<row> rows = {
      {"not in the list", "H", data(32 * kib, 1), data(8 * kib, 2),
       report("game.prg", 32 * kib) + report("game.chr", 8 * kib) + auto_not_known() +
           not_created("game.NES")},
      {"in the list without a number", "H", no_number.prg, no_number.chr,
       report("game.prg", static_cast<long long>(no_number.prg.size())) +
           report("game.chr", static_cast<long long>(no_number.chr.size())) +
           auto_no_number(no_number.cartridge.title, no_number.cartridge.board) +
           not_created("game.NES")},
      // Refused as soon as the parameter line says so, before any disk file.
      {"a disk set", "HD", "", "", auto_disk_set()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    if (!r.prg.empty()) {
      write_file("game.prg", r.prg);
      write_file("game.chr", r.chr);
    } else {
      write_file("game.dka", data(1000, 3));
    }
    write_file("game.NES", "earlier output");
    const names before = folder_contents();
    const run_result result = run({"game", "auto"});
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), before);
  }
}

// With a number, the report and the image are what they always were; the
// list and the sizes give advice on standard error, and only where there is
// something to say.
TEST_F(conversion, a_given_number_gets_advice_on_standard_error_only) {
  const listed_set listed = pick_listed(
      [](const known_cartridge& c, std::int64_t chr) { return c.map_no > 0 && chr > 0; });
  const int listed_no = *listed.cartridge.map_no;
  const int other_no = (listed_no + 1) % 256;
  struct row {
    const char* what;
    std::string prg;
    std::string chr;
    int map_no;
    std::string expected_err;
  };
  const std::vector<row> rows = {
      {"the list agrees", listed.prg, listed.chr, listed_no, ""},
      {"the list knows another number", listed.prg, listed.chr, other_no,
       advice_listed_otherwise(listed.cartridge.title, listed.cartridge.board, listed_no)},
      {"the list does not know the set", data(32 * kib, 1), data(8 * kib, 2), 4, ""},
      {"sizes that are not whole units", data(40000, 1), data(12000, 2), 4,
       advice_units("game.prg", 40000, 16) + advice_units("game.chr", 12000, 8)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_file("game.prm", "H");
    write_file("game.prg", r.prg);
    write_file("game.chr", r.chr);
    const run_result result = run({"game", std::to_string(r.map_no)});
    EXPECT_EQ(result.out, banner() + report("game.prg", static_cast<long long>(r.prg.size())) +
                              report("game.chr", static_cast<long long>(r.chr.size())) +
                              created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, r.expected_err);
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    EXPECT_TRUE(read_file("game.NES") == header(byte(static_cast<int>(r.prg.size() / 16384)),
                                                byte(static_cast<int>(r.chr.size() / 8192)),
                                                byte(0x01 | ((r.map_no & 0x0F) << 4)),
                                                byte(r.map_no & 0xF0)) +
                                             r.prg + r.chr);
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
      // The exact name leads to no file: the file in another case is used.
      {"a folder at the exact name",
       {{"game.prm", "H"}, {"game.prg", prg}, {"game.chr/", ""}, {"Game.Chr", chr}},
       "game",
       report("game.prg", 100) + report("game.chr", 50) + created("game.NES"),
       "game.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       true},
      {"a symbolic link to nothing at the exact name",
       {{"game.prm", "H"}, {"game.prg", "->missing.prg"}, {"GAME.PRG", prg}, {"game.chr", chr}},
       "game",
       report("game.prg", 100) + report("game.chr", 50) + created("game.NES"),
       "game.NES",
       header(0, 0, 0x41, 0) + prg + chr,
       true},
      {"a folder at the exact parameter file's name",
       {{"game.prm/", ""}, {"GAME.PRM", "H"}, {"game.prg", prg}},
       "game",
       chr_not_found("game.chr") + report("game.prg", 100) + created("game.NES"),
       "game.NES",
       header(0, 0, 0x41, 0) + prg,
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.posix_only && windows()) {
      continue;
    }
    clear_folder();
    // A name ending in '/' is made a folder; contents "->target", a symbolic
    // link.
    for (const auto& [name, contents] : r.files) {
      if (name.back() == '/') {
        make_folder(name);
        continue;
      }
      const std::string folder = name.substr(0, name.find('/'));
      if (folder != name && !exists(folder)) {
        make_folder(folder);
      }
      if (contents.rfind("->", 0) == 0) {
        std::filesystem::create_symlink(contents.substr(2), path(name));
      } else {
        write_file(name, contents);
      }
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

// A data file that another process changes after the converter measured it
// and before it copies it. The converter is held meanwhile at a write of its
// report: names of 5 KB outgrow the buffer of standard output, a pipe of one
// page that is full. For the program data the report line that holds it is
// the missing character data's; for the character data, the program data's
// report line.
TEST_F(conversion, a_data_file_that_changes_after_it_was_measured) {
  if (windows()) {
    GTEST_SKIP() << "holds the run with a POSIX pipe";
  }
  struct row {
    const char* what;
    const char* changed;  // the suffix of the file that changes
    std::size_t new_size;
    long long get_len;  // the bytes read
    bool created;
  };
  const std::vector<row> rows = {
      {"program data unchanged", ".prg", 64 * kib, 64 * kib, true},
      {"program data emptied", ".prg", 0, 0, false},
      {"program data cut short", ".prg", 10000, 10000, false},
      // Only what the header counts is read, then one byte more that
      // shows the file has grown.
      {"program data grown to 6 MB", ".prg", 6 * mib, 64 * kib, false},
      {"program data grown by one byte", ".prg", 64 * kib + 1, 64 * kib, false},
      {"character data unchanged", ".chr", 16 * kib, 16 * kib, true},
      {"character data emptied", ".chr", 0, 0, false},
      {"character data grown", ".chr", mib, 16 * kib, false},
  };
  const std::string base = make_long_folder(5000) + "/game";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const bool prg_changes = std::string(r.changed) == ".prg";
    write_file(base + ".prm", "H");
    write_file(base + ".prg", data(64 * kib, 1));
    remove_file(base + ".chr");
    if (!prg_changes) {
      write_file(base + ".chr", data(16 * kib, 2));
    }
    write_file(base + ".NES", "earlier output");
    run_options options;
    options.stdout_pipe_size = 4096;
    options.stdout_pipe_full = true;
    started process = start({base, "0"}, options);
    ASSERT_TRUE(wait_until_held(process.pid));
    const std::string changed = data(r.new_size, 3);
    write_file(base + r.changed, changed);
    run_result result = finish(process);
    const std::string filling(4096, '-');
    ASSERT_EQ(result.out.substr(0, filling.size()), filling);
    result.out.erase(0, filling.size());
    std::string expected = banner();
    if (prg_changes) {
      expected += chr_not_found(base + ".chr") + report(base + ".prg", r.get_len);
    } else {
      expected += report(base + ".prg", 64 * kib) + report(base + ".chr", r.get_len);
    }
    expected += r.created ? created(base + ".NES") : read_error() + not_created(base + ".NES");
    EXPECT_EQ(result.out, expected);
    if (r.created) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(read_file(base + ".NES") ==
                  (prg_changes ? header(4, 0, 1, 0) + changed
                               : header(4, 2, 1, 0) + data(64 * kib, 1) + changed));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file(base + ".NES"), "earlier output");
    }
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

// What stands at the output's name and is not a regular file, or is one of
// the set's own files, is never replaced: the run ends before any copy with
// the output's message, and the thing itself is left exactly as it was.
TEST_F(conversion, an_output_that_is_not_a_file_or_is_an_input_is_left_alone) {
  enum class kind {
    named_pipe,
    link_to_named_pipe,
    link_to_null_device,
    device_node,  // made with mknod, which needs the superuser
    socket,
    link_to,       // a symbolic link to `input`
    hard_link_to,  // another name of `input`
  };
  struct row {
    const char* what;
    std::string prm;
    kind made_as;
    std::string input;
    bool posix_only;
  };
  const std::vector<row> rows = {
      {"a named pipe", "H", kind::named_pipe, "", true},
      {"a link to a named pipe", "H", kind::link_to_named_pipe, "", true},
      {"a link to /dev/null", "H", kind::link_to_null_device, "", true},
      {"a device node", "H", kind::device_node, "", true},
      {"a socket", "H", kind::socket, "", true},
      {"a link to the program data", "H", kind::link_to, "game.prg", true},
      {"a link to the parameter file", "H", kind::link_to, "game.prm", true},
      {"a link to the character data", "H", kind::link_to, "game.chr", true},
      {"a link to disk file B", "xD", kind::link_to, "game.dkb", true},
      {"a hard link to the program data", "H", kind::hard_link_to, "game.prg", false},
      {"a hard link to the parameter file", "H", kind::hard_link_to, "game.prm", false},
      {"a hard link to disk file A", "xD", kind::hard_link_to, "game.dka", false},
  };
  namespace fs = std::filesystem;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.posix_only && windows()) {
      continue;
    }
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.prg", data(100, 1));
    write_file("game.chr", data(50, 2));
    write_file("game.dka", data(30, 3));
    write_file("game.dkb", data(40, 4));
    const std::string nes = path("game.NES");
    switch (r.made_as) {
      case kind::named_pipe:
        ASSERT_EQ(mkfifo(nes.c_str(), 0666), 0);
        break;
      case kind::link_to_named_pipe:
        ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
        fs::create_symlink("pipe", nes);
        break;
      case kind::link_to_null_device:
        fs::create_symlink("/dev/null", nes);
        break;
      case kind::device_node:
        // The null device's numbers: harmless if it were ever written.
        if (mknod(nes.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
          std::cout << "skipped, mknod is refused here: " << r.what << '\n';
          continue;
        }
        break;
      case kind::socket:
        bind_socket(nes);
        break;
      case kind::link_to:
        fs::create_symlink(r.input, nes);
        break;
      case kind::hard_link_to:
        fs::create_hard_link(path(r.input), nes);
        break;
    }
    struct stat before_info {};
    ASSERT_EQ(lstat(nes.c_str(), &before_info), 0);
    const names before = folder_contents();
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(folder_contents(), before);
    struct stat after_info {};
    ASSERT_EQ(lstat(nes.c_str(), &after_info), 0);
    EXPECT_EQ(after_info.st_ino, before_info.st_ino);
    EXPECT_EQ(after_info.st_mode, before_info.st_mode);
    EXPECT_EQ(read_file("game.prm"), r.prm);
    EXPECT_TRUE(read_file("game.prg") == data(100, 1));
    EXPECT_TRUE(read_file("game.chr") == data(50, 2));
    EXPECT_TRUE(read_file("game.dka") == data(30, 3));
    EXPECT_TRUE(read_file("game.dkb") == data(40, 4));
  }
}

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
    GTEST_SKIP() << "a named temporary file outlives SIGKILL; the unnamed one is the remedy";
  }
  const started process = start_held();
  ASSERT_EQ(kill(process.pid, SIGKILL), 0);
  expect_ended_cleanly(finish(process), SIGKILL);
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

// Whether `program` is found on the search path.
bool on_search_path(const std::string& program) {
  const char* const search_path = std::getenv("PATH");
  std::istringstream folders(search_path == nullptr ? "" : search_path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder += "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

// "Created" means the image survives a power cut: the file is flushed to
// stable storage before it takes its name, and the folder that holds the
// name after. No other test sees a flush, so this one reads the system calls
// as strace records them, with the file behind each descriptor.
TEST_F(conversion, the_image_is_flushed_before_it_takes_its_name_and_its_folder_after) {
  if (windows() || launched()) {
    GTEST_SKIP() << "traces the POSIX build's own system calls";
  }
  if (!on_search_path("strace")) {
    GTEST_SKIP() << "needs strace (apt-get install strace; CI installs it)";
  }
  struct row {
    const char* what;
    bool named;    // the fallback, a named temporary file
    bool earlier;  // an earlier output is replaced
  };
  const row rows[] = {
      {"unnamed file, new output", false, false},
      {"unnamed file, earlier output", false, true},
      {"named file, new output", true, false},
      {"named file, earlier output", true, true},
  };
  const std::string folder = std::filesystem::canonical(path("")).string();
  const std::string trace = path("../trace");
  cartridge("H", 100, 50);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    remove_file("game.NES");
    if (r.earlier) {
      write_file("game.NES", "earlier output");
    }
    run_options options;
    options.no_unnamed_files = r.named;
    options.trace_path = trace;
    options.trace_calls = "fsync,fdatasync,sync_file_range,link,linkat,rename,renameat,renameat2";
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
    // The lines, in order: the first flush of a file in the folder, the call
    // that puts the image at its name, and a flush of the folder after it.
    std::ifstream lines(trace);
    std::string line;
    int at = 0;
    int file_flushed = -1;
    int named = -1;
    int folder_flushed = -1;
    const auto succeeded = [&line] { return line.size() > 4 && line.ends_with(" = 0"); };
    while (std::getline(lines, line)) {
      ++at;
      const bool flush = line.starts_with("fsync(") || line.starts_with("fdatasync(");
      if (flush && file_flushed < 0 && line.find('<' + folder + '/') != std::string::npos &&
          succeeded()) {
        file_flushed = at;
      }
      if ((line.starts_with("link") || line.starts_with("rename")) &&
          line.find("\"game.NES\"") != std::string::npos && succeeded()) {
        named = at;
      }
      if (flush && named > 0 && line.find('<' + folder + ">)") != std::string::npos &&
          succeeded()) {
        folder_flushed = at;
      }
    }
    EXPECT_GT(file_flushed, 0) << "no flush of the image";
    EXPECT_GT(named, file_flushed) << "the image took its name before it was flushed";
    EXPECT_GT(folder_flushed, named) << "no flush of the folder after the image took its name";
  }
}

// Every name is reached however deep it lies: 21 folders of 200 bytes make
// a path longer than the system takes in one call.
TEST_F(conversion, a_set_deeper_than_the_system_takes_in_one_name) {
  if (windows()) {
    GTEST_SKIP() << "Wine cannot reach such a path itself";
  }
  const std::string folder = make_long_folder(21 * 201 - 1);
  const std::string base = folder + "/g";
  ASSERT_GT(base.size(), 4096U);
  write_file(base + ".prm", "H");
  write_file(base + ".prg", data(100, 1));
  // Found in another letter case, and an earlier output replaced, down there too.
  write_file(folder + "/G.CHR", data(50, 2));
  write_file(base + ".NES", "earlier output");
  const run_result result = run({base + ".prm", "0"});
  EXPECT_EQ(result.out, banner() + report(base + ".prg", 100) + report(base + ".chr", 50) +
                            created(base + ".NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file(base + ".NES") == game_nes(1, 100, 50));
  EXPECT_EQ(folder_contents().size(), 21U + 4U);  // the folders and the four files
  // A set that is not there is not found, as anywhere else.
  const run_result missing = run({folder + "/none", "0"});
  EXPECT_EQ(missing.out, banner() + prm_not_found(folder + "/none.prm"));
  EXPECT_EQ(missing.status, 1);
}

}  // namespace
}  // namespace trellim::testing
