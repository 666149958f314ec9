// Black-box tests of the command line: the usage, help and version, the
// set's name, the parameter letters and the mapper number given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <string>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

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
      // Where to read more, on standard error only.
      if (!launched()) {
        EXPECT_EQ(result.err, advice_usage());
      }
    }
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(exists("game.NES"));
}

// A data file's name, or the output's, given for the set: the run ends as
// it always did, and when the set without that ending has its parameter
// file, the advice names the command that was probably meant.
TEST_F(conversion, a_data_file_named_for_the_set_gets_advice) {
  struct row {
    const char* pasofile;
    const char* map_no;
    bool set_there;  // game.prm exists
    std::string expected_err;
  };
  const row rows[] = {
      {"game.prg", "0", true, advice_did_you_mean("game.prg", "game", "0")},
      {"game.NES", "auto", true, advice_did_you_mean("game.NES", "game", "auto")},
      {"game.CHR", "4", true, advice_did_you_mean("game.CHR", "game", "4")},
      {"game.dkb", "0", true, advice_did_you_mean("game.dkb", "game", "0")},
      {"game.prg", "0", false, ""},  // no set to have meant
      {"game.dke", "0", true, ""},   // not one of a set's endings
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pasofile);
    clear_folder();
    write_file("game.prg", data(16 * kib, 1));
    if (r.set_there) {
      write_file("game.prm", "H");
    }
    const run_result result = run({r.pasofile, r.map_no});
    EXPECT_EQ(result.out, banner() + prm_not_found(std::string(r.pasofile) + ".prm"));
    EXPECT_EQ(result.status, 1);
    if (!launched()) {
      EXPECT_EQ(result.err, r.expected_err);
    }
  }
}

// A command the advice prints works when it is copied as it stands: names
// with blanks, quotes, '%', '&', '$' or beyond ASCII are quoted as the shell
// takes them, and the command, run through sh as printed, converts the set.
TEST_F(conversion, advised_commands_run_as_printed) {
  if (windows()) {
    GTEST_SKIP() << "cmd's quoting, tried by the unit test shell_words, and by hand under Wine";
  }
  const std::string bin = path("bin");
  make_folder("bin");
  std::filesystem::create_symlink(std::filesystem::absolute(converter_binary()), bin + "/trellim");
  for (const std::string name :
       {"my game", "it's", "100% done", "a&b", "$HOME", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"}) {
    SCOPED_TRACE(name);
    remove_file(name + ".NES");
    write_file(name + ".prm", "H");
    write_file(name + ".prg", data(16 * kib, 1));
    const run_result result = run({name + ".prg", "4"});
    const std::string::size_type at = result.err.find("did you mean ");
    ASSERT_NE(at, std::string::npos) << result.err;
    const std::string command = result.err.substr(at + 13, result.err.rfind("?\n") - at - 13);
    std::string shell = "cd '" + path("") + "' && PATH='" + bin + "':\"$PATH\" ";
    shell += command;
    shell += " >/dev/null 2>&1";
    // NOLINTNEXTLINE(cert-env33-c): the advised command is run as a person runs it, by a shell.
    EXPECT_EQ(std::system(shell.c_str()), 0) << command;
    EXPECT_TRUE(exists(name + ".NES")) << command;
  }
}

// Advice after a run that could not start: it names what is there, and the
// command that works, never a number no list gave.
TEST_F(conversion, advice_names_what_is_there_instead) {
  struct row {
    const char* what;
    names files;  // made-up files in the folder
    names args;
    std::string expected_out;  // after the banner
    std::string expected_err;
  };
  const row rows[] = {
      {"a number above 255",
       {"smb3.prm", "smb3.prg"},
       {"smb3", "256"},
       map_no_out_of_range("256"),
       advice_nes2_numbers("smb3", "256")},
      {"a submapper",
       {"smb3.prm", "smb3.prg"},
       {"smb3", "4.1"},
       map_no_out_of_range("4.1"),
       advice_nes2_numbers("smb3", "4.1")},
      // Beyond what --nes2 takes too: no advice to try it.
      {"a number above 4095",
       {"smb3.prm", "smb3.prg"},
       {"smb3", "4096"},
       map_no_out_of_range("4096"),
       ""},
      {"the data without the parameter file",
       {"nosuch.prg", "nosuch.chr"},
       {"nosuch", "4"},
       prm_not_found("nosuch.prm"),
       advice_prm_missing("nosuch.prg", "nosuch.prm")},
      {"a disk file without the parameter file",
       {"disk.dkb"},
       {"disk", "0"},
       prm_not_found("disk.prm"),
       advice_prm_missing("disk.dkb", "disk.prm")},
      {"a name mistyped",
       {"game.prm", "game.prg", "Gmae2.PRM", "other.prm"},
       {"gmae", "4"},
       prm_not_found("gmae.prm"),
       advice_similar_sets("gmae", "Gmae2.PRM, game.prm")},
      {"nothing like it", {"game.prm", "game.prg"}, {"zz", "4"}, prm_not_found("zz.prm"), ""},
      // The options given stay in the command advised.
      {"a file of the set with --nes2",
       {"game.prm", "game.prg"},
       {"--nes2", "game.prg", "4.1"},
       prm_not_found("game.prg.prm"),
       advice_did_you_mean("game.prg", "game", "--nes2 game", "4.1")},
      {"a disk file with --fds",
       {"disk.prm", "disk.dka"},
       {"--fds", "disk.dka"},
       prm_not_found("disk.dka.prm"),
       advice_did_you_mean("disk.dka", "disk", "--fds disk", "")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    for (const std::string& file : r.files) {
      write_file(file, "H");
    }
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    if (!launched()) {
      EXPECT_EQ(result.err, r.expected_err);
    }
  }
}

// --repeat-prg: 8 KiB of program data written twice, so that the image
// holds the 16 KiB its header counts; nothing else, and refused where it
// cannot do that.
TEST_F(conversion, repeat_prg_writes_8_kib_twice) {
  const std::string prg = data(8 * kib, 1);
  const std::string chr = data(8 * kib, 2);
  struct row {
    const char* what;
    names args;
    std::string expected_header;
  };
  const row rows[] = {
      {"an iNES header",
       {"--repeat-prg", "game", "0"},
       std::string("NES\x1A\x01\x01\x01\x00", 8) + std::string(8, '\0')},
      // The options in either order; NES 2.0 counts one 16 KiB unit too.
      {"a NES 2.0 header",
       {"--repeat-prg", "--nes2", "game", "0"},
       std::string("NES\x1A\x01\x01\x01\x08", 8) + std::string(8, '\0')},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", "H");
    write_file("game.prg", prg);
    write_file("game.chr", chr);
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + report("game.prg", 8 * kib) + prg_repeated("game.prg") +
                              report("game.chr", 8 * kib) +
                              (r.args[1] == "--nes2" ? nes2_report(r.expected_header) : "") +
                              created("game.NES"));
    EXPECT_EQ(result.status, 0);
    std::string image = r.expected_header;
    image.append(prg).append(prg).append(chr);
    EXPECT_TRUE(read_file("game.NES") == image);
  }
  struct refusal {
    const char* what;
    names args;
    const char* prm;
    std::size_t prg_size;
    std::string expected_out;  // after the banner
  };
  const refusal refusals[] = {
      {"16 KiB of program data",
       {"--repeat-prg", "game", "0"},
       "H",
       16 * kib,
       repeat_prg_size("game.prg", 16 * kib)},
      {"4 KiB of program data",
       {"--repeat-prg", "game", "0"},
       "H",
       4 * kib,
       repeat_prg_size("game.prg", 4 * kib)},
      {"a disk set", {"--repeat-prg", "game", "0"}, "HD", 8 * kib, repeat_prg_disk_set()},
      {"with --fds", {"--repeat-prg", "--fds", "game"}, "HD", 8 * kib, fds_with_repeat_prg()},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.prg", data(r.prg_size, 1));
    write_file("game.dka", data(1000, 3));
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(exists("game.NES"));
  }
  // An option given twice is not taken.
  EXPECT_EQ(run({"--repeat-prg", "--repeat-prg", "game", "0"}).out, usage());
}

TEST_F(conversion, help_and_version) {
  const std::string help =
      usage() + text(
                    "Turns an NES game kept as a Pasofami file set (pasofile.prm with .prg and\n"
                    ".chr, or with .dka to .dkd) into one iNES image, pasofile.NES, that\n"
                    "emulators load: the data copied byte for byte behind a 16-byte header.\n"
                    "\n"
                    "map-no is the mapper number of the game's board, 0 to 255. Give auto to\n"
                    "take it from trellim's lists of known cartridges and dumps, which find the\n"
                    "game by its data; or look up the game's iNES header, or see the common\n"
                    "boards in the manual.\n"
                    "\n"
                    "trellim --nes2 pasofile map-no writes a NES 2.0 header instead: exact\n"
                    "sizes, RAM, timing and a submapper, from the lists where they know the\n"
                    "game; map-no is then 0 to 4095, or N.S with a submapper S from 0 to 15.\n"
                    "\n"
                    "trellim --fds pasofile [map-no] turns a disk set into pasofile.fds, the\n"
                    "image emulators load disk games from: every side checked and written in\n"
                    "its place. Emulators run it with your own copy of the disk BIOS.\n"
                    "\n"
                    "trellim --repeat-prg pasofile map-no writes 8 KiB of program data twice,\n"
                    "so that the image holds the 16 KiB its header counts.\n"
                    "\n"
                    "trellim --fix image [map-no] repairs an image made before: its header is\n"
                    "rebuilt from the lists (auto when map-no is left out; with --nes2 as NES\n"
                    "2.0), its data never changes; an old disk image becomes image.fds.\n"
                    "\n"
                    "trellim --all folder converts every set under folder and its folders\n"
                    "below, each as it would alone (auto; a disk set with --fds), one line a\n"
                    "set and a summary. --titles names the images by the lists' titles, --to\n"
                    "out writes them under out, --report file.csv lists every set, --dry-run\n"
                    "writes nothing; --all --fix folder repairs every image made before.\n"
                    "\n"
                    "On Windows, trellim /? is trellim --help, and a set's files or a folder\n"
                    "dropped on trellim.exe (or a double-click) convert with auto in a window\n"
                    "that waits for Enter.\n"
                    "\n"
                    "More: man trellim (on Windows, trellim-manual.txt beside trellim.exe).\n");
  struct row {
    const char* option;
    std::string expected_out;
  };
  std::vector<row> rows = {
      {"--help", help},
      {"-h", help},
      {"--version", text("trellim " TRELLIM_VERSION "\n")},
  };
  if (windows()) {
    rows.push_back({"/?", help});  // as Windows programs take it
  }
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

TEST_F(conversion, parameter_letters) {
  const std::string pad = "............";  // positions 2 to 13
  struct row {
    std::string prm;
    std::uint8_t byte6;
    bool chr_copied;
    std::string said = {};  // what the report says of a line that is not text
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
      // Bytes that no text holds: taken all the same, and said.
      {std::string("\x80\xff\x00\x1b\x7f garbage", 13), 0x00, true,
       "prm : game.prm is not text (byte 0x00 at position 2): its first line was taken as it "
       "stands: horizontal mirroring, a cartridge set \n"},
      // A program's first bytes: "MZ" sets four screens.
      {std::string("MZ\x90\x00\x03\x00", 6), 0x08, true,
       "prm : game.prm is not text (byte 0x00 at position 3): its first line was taken as it "
       "stands: four screens, a cartridge set \n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("parameter line \"" + r.prm + '"');
    cartridge(r.prm, 16 * kib, 8 * kib);
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.status, 0);
    const std::string nes = read_file("game.NES");
    if (r.chr_copied) {
      EXPECT_EQ(result.out, banner() + text(r.said) + report("game.prg", 16384) +
                                report("game.chr", 8192) + created("game.NES"));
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

}  // namespace
}  // namespace trellim::testing
