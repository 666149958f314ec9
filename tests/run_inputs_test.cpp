// Black-box tests of the inputs: missing ones, names in another letter case,
// sizes the header rounds down or cannot count, files that cannot be read or
// that change while they are read, and names of any length and any bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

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
