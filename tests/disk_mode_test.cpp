// Black-box tests of disk mode: a parameter line with 'D' at position 1
// takes the disk files A to D in place of the program data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blackbox.h"
#include "expected_texts.h"

namespace trellim::testing {
namespace {

using names = std::vector<std::string>;

const char* const disk_suffix[] = {".dka", ".dkb", ".dkc", ".dkd"};

class disk_mode : public blackbox {
 protected:
  // The disk file with index 0 to 3 (A to D) holds `size` bytes of its own pattern.
  void disk(int index, std::size_t size) const {
    write_file(std::string("game") + disk_suffix[index], data(size, 10 + index));
  }
  static std::string disk_block(int index, std::size_t size) { return data(size, 10 + index); }
};

TEST_F(disk_mode, copies_the_disk_files_found_in_the_order_a_to_d) {
  struct row {
    const char* what;
    std::vector<int> present;  // disk files that exist, 0 to 3 for A to D
  };
  const std::vector<row> rows = {
      {"A to D", {0, 1, 2, 3}},
      {"A only", {0}},
      {"A and B", {0, 1}},
      {"A to C", {0, 1, 2}},
      // Gaps: exactly the files found are copied, each under its own name.
      {"B only", {1}},
      {"A and C", {0, 2}},
      {"B and D", {1, 3}},
      {"D only", {3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", "HD");
    std::string expected_out = banner() + chr_not_found("game.chr");
    std::string expected_data;
    for (const int index : r.present) {
      const std::size_t size = 1000 + 100 * static_cast<std::size_t>(index);
      disk(index, size);
      expected_out +=
          report(std::string("game") + disk_suffix[index], static_cast<long long>(size));
      expected_data += disk_block(index, size);
    }
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, expected_out + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    const auto byte4 = static_cast<std::uint8_t>(4 * r.present.size());
    EXPECT_TRUE(read_file("game.NES") == header(byte4, 0, 0x01, 0) + expected_data);
  }
}

TEST_F(disk_mode, character_data_comes_before_the_disk_files) {
  write_file("game.prm", "HD");
  write_file("game.chr", data(8192, 2));
  disk(0, 3000);
  disk(1, 4000);
  const run_result result = run({"game", "1"});
  EXPECT_EQ(result.out, banner() + report("game.chr", 8192) + report("game.dka", 3000) +
                            report("game.dkb", 4000) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.NES") ==
              header(8, 1, 0x11, 0) + data(8192, 2) + disk_block(0, 3000) + disk_block(1, 4000));
}

TEST_F(disk_mode, the_program_data_file_is_never_opened) {
  // Neither a program-data file nor its absence matters in disk mode; one
  // that is too large to count is not even measured.
  write_file("game.prm", "xDT");
  write_file("game.prg", "");
  std::filesystem::resize_file(path("game.prg"), 8ULL * 1048576);
  disk(0, 500);
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + report("game.dka", 500) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.NES") == header(4, 0, 0, 0) + disk_block(0, 500));
}

TEST_F(disk_mode, special_disk_files) {
  struct row {
    const char* what;
    std::string prm;
    std::size_t dka_size;
    std::string expected_out;  // after the banner, before the final line
    std::string expected_nes;
  };
  const std::size_t big = 1048576 + 1;
  const std::vector<row> rows = {
      // An empty disk file counts 4 but adds no bytes.
      {"empty disk file", "xDT", 0, report("game.dka", 0), header(4, 0, 0, 0)},
      // A disk file above the transfer buffer is copied whole.
      {"above 1 MiB", "xDT", big, report("game.dka", static_cast<long long>(big)),
       header(4, 0, 0, 0) + disk_block(0, big)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_file("game.prm", r.prm);
    disk(0, r.dka_size);
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + r.expected_out + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(read_file("game.NES") == r.expected_nes);
  }
}

TEST_F(disk_mode, a_set_without_any_disk_file_ends_the_run) {
  struct row {
    const char* what;
    std::string prm;
    bool with_chr;
    bool folder_as_dka;
  };
  // The character data is not looked for once no disk file was found, so it
  // is neither copied nor reported missing.
  const std::vector<row> rows = {
      {"no character data looked for", "xDT", false, false},
      {"character data there", "xD", true, false},
      {"character data missing", "xD", false, false},
      {"a folder where disk file A should be", "xDT", false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.NES", "earlier output");
    if (r.with_chr) {
      write_file("game.chr", data(100, 2));
    }
    if (r.folder_as_dka) {
      make_folder("game.dka");
    }
    const names before = folder_contents();
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + not_found("game.dka"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), before);
  }
}

TEST_F(disk_mode, a_folder_where_a_disk_file_should_be_is_passed_over) {
  write_file("game.prm", "xDT");
  make_folder("game.dka");
  disk(1, 700);
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + report("game.dkb", 700) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.NES") == header(4, 0, 0, 0) + disk_block(1, 700));
}

TEST_F(disk_mode, write_errors_in_disk_blocks_keep_the_earlier_output) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  write_file("game.prm", "xDT");
  write_file("game.NES", "earlier output");
  disk(0, 2097152);
  disk(1, 100);
  run_options options;
  options.file_size_limit = 5000;
  const run_result result = run({"game", "0"}, options);
  // The copy of A stops at its first short write, after 1 MiB was read.
  EXPECT_EQ(result.out, banner() + report("game.dka", 1048576) + write_error() +
                            report("game.dkb", 100) + write_error() + not_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.dka", "game.dkb", "game.prm"}));
}

TEST_F(disk_mode, a_disk_file_that_cannot_be_read_fails_the_run) {
  if (windows()) {
    GTEST_SKIP() << "needs /proc, which only the POSIX build sees";
  }
  // Reading a process's memory file from its start fails with an I/O error.
  write_file("game.prm", "xDT");
  write_file("game.NES", "earlier output");
  std::filesystem::create_symlink("/proc/self/mem", path("game.dka"));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + report("game.dka", 0) + read_error() + not_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.dka", "game.prm"}));
}

}  // namespace
}  // namespace trellim::testing
