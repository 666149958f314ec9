// Black-box tests of --fds: a disk set into a .fds image, every side read
// and checked, each in its place, the disk named from the list of disks or
// from its block 1; and the advice a disk set gets without --fds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "blackbox.h"
#include "disk_side_fixture.h"
#include "expected_texts.h"
#include "known_disks.h"

namespace trellim::testing {
namespace {

using names = std::vector<std::string>;

const char* const disk_name[] = {"game.dka", "game.dkb", "game.dkc", "game.dkd"};

// The side that belongs at `place` (0 to 3: disk 1 side A to disk 2 side B).
side_plan side_at(std::size_t place) {
  return {static_cast<std::uint8_t>(place % 2), static_cast<std::uint8_t>(place / 2), "TST",
          1 + place, 200};
}

std::string fds_header(std::size_t sides) {
  return std::string("FDS\x1A", 4) + static_cast<char>(sides) + std::string(11, '\0');
}

// The report's lines for a disk no list knows, block 1 as side_at(0) has it.
std::string not_known_lines() {
  return disk_not_known() +
         disk_block1_line("maker $01   game TST   version 0   disk 1 side A   made 1986-02-21");
}

class fds : public blackbox {
 protected:
  void SetUp() override {
    blackbox::SetUp();
    write_file("game.prm", "HD");
  }
  static void expect_err(const run_result& result, const std::string& expected) {
    if (!launched()) {
      EXPECT_EQ(result.err, expected);
    }
  }
};

// Each side found goes where its letter puts it, as the 65,500 bytes of the
// side whatever layout its file had; a side missing before a later one is
// written unformatted, so that the later ones keep their places.
TEST_F(fds, each_side_in_its_place_in_the_65500_byte_layout) {
  struct row {
    const char* what;
    std::vector<std::string> files;  // A to D; empty for a file not there
    std::vector<std::string> notes;  // the side line after each report line
  };
  const std::string a = plain_side(side_at(0));
  const std::string b = plain_side(side_at(1));
  const std::string c = plain_side(side_at(2));
  const std::string d = plain_side(side_at(3));
  const std::string blocks_b = plain_side(side_at(1), 0);
  std::string long_qd_b = qd_side(side_at(1));
  long_qd_b.resize(70000, '\0');
  const std::string qd_blocks_b =
      qd_side(side_at(1)).substr(0, blocks_b.size() + std::size_t{2} * 6);
  const row rows[] = {
      {"side A alone", {a}, {""}},
      {"two sides", {a, b}, {"", ""}},
      {"four sides", {a, b, c, d}, {"", "", "", ""}},
      {"B in the QD layout",
       {a, qd_side(side_at(1))},
       {"", "QD layout: its 6 block CRCs left out"}},
      // Every byte dropped or added is said, in the QD layout too.
      {"B in the QD layout, longer",
       {a, long_qd_b},
       {"", "QD layout: its 6 block CRCs left out, 4464 zero bytes past 65536 left out"}},
      {"B in the QD layout without its zeros",
       {a, qd_blocks_b},
       {"", "QD layout: its 6 block CRCs left out, zero-filled from " +
                std::to_string(qd_blocks_b.size()) + " to 65536 bytes"}},
      {"B without its zeros",
       {a, blocks_b},
       {"", "zero-filled from " + std::to_string(blocks_b.size()) + " to 65500 bytes"}},
      {"B behind a header, A longer",
       {plain_side(side_at(0), qd_side_size), with_fds_header(b)},
       {"36 zero bytes past 65500 left out", "its 16-byte FDS header left out"}},
      {"A and C: B unformatted", {a, "", c}, {"", "", ""}},
      {"B alone: A unformatted", {"", b}, {"", ""}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", "HD");
    std::string expected_out = banner();
    std::string expected_sides;
    const std::string unformatted(side_size, '\0');
    for (std::size_t i = 0; i < r.files.size(); ++i) {
      if (r.files[i].empty()) {
        expected_out += side_missing(disk_name[i]);
        expected_sides += unformatted;
        continue;
      }
      write_file(disk_name[i], r.files[i]);
      expected_out += report(disk_name[i], static_cast<long long>(r.files[i].size()));
      if (!r.notes[i].empty()) {
        expected_out += side_changed(disk_name[i], r.notes[i]);
      }
      expected_sides += plain_side(side_at(i));
    }
    expected_out += r.files[0].empty() ? disk_not_known() + disk_block1_line(
                                                                "maker $01   game TST   version 0  "
                                                                " disk 1 side B   made 1986-02-21")
                                       : not_known_lines();
    const run_result result = run({"--fds", "game"});
    EXPECT_EQ(result.out, expected_out + created("game.fds"));
    EXPECT_EQ(result.status, 0);
    expect_err(result, advice_bios());
    EXPECT_TRUE(read_file("game.fds") == fds_header(r.files.size()) + expected_sides);
    EXPECT_FALSE(exists("game.NES"));
  }
}

// A number or auto after the name, as scripts pass to every set, changes
// nothing; the character data has no place in a .fds and is said to be
// left out.
TEST_F(fds, a_number_changes_nothing_and_the_character_data_is_left_out) {
  write_file("game.dka", plain_side(side_at(0)));
  const std::string expected_image = fds_header(1) + plain_side(side_at(0));
  for (const std::vector<std::string>& args :
       {names{"--fds", "game", "0"}, names{"--fds", "game.prm", "auto"}, names{"--fds", "game"}}) {
    SCOPED_TRACE(args.back());
    const run_result result = run(args);
    EXPECT_EQ(result.out,
              banner() + report("game.dka", 65500) + not_known_lines() + created("game.fds"));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(read_file("game.fds") == expected_image);
    // The number is said to be of no use, on standard error.
    if (!launched()) {
      const std::string said =
          "trellim: --fds takes no mapper number: " + (args.size() == 3 ? args[2] : std::string()) +
          " is not used\n";
      EXPECT_EQ(result.err.find(text(said)) != std::string::npos, args.size() == 3) << result.err;
    }
  }
  write_file("game.chr", data(8192, 2));
  const run_result result = run({"--fds", "game", "0"});
  EXPECT_EQ(result.out, banner() + report("game.dka", 65500) + chr_left_out("game.chr") +
                            not_known_lines() + created("game.fds"));
  EXPECT_TRUE(read_file("game.fds") == expected_image);
  // A set whose parameter line says it has no character data ('D' or 'T'
  // at position 2) has none to leave out, whatever lies beside it.
  for (const char* prm : {"HDT", "HDD"}) {
    SCOPED_TRACE(prm);
    write_file("game.prm", prm);
    const run_result without = run({"--fds", "game"});
    EXPECT_EQ(without.out,
              banner() + report("game.dka", 65500) + not_known_lines() + created("game.fds"));
    EXPECT_TRUE(read_file("game.fds") == expected_image);
  }
}

// Nothing is written, and an earlier image stays, when the run cannot make
// a whole .fds: a cartridge set, --nes2 beside --fds, a number out of range,
// a side no layout fits.
TEST_F(fds, refusals_write_nothing) {
  const std::string a = plain_side(side_at(0));
  std::string nonzero_past = plain_side(side_at(1), qd_side_size);
  nonzero_past[65510] = 7;
  struct row {
    const char* what;
    names args;
    const char* prm;
    std::vector<std::string> files;  // A to D
    std::string expected_out;        // after the banner
  };
  const row rows[] = {
      {"a cartridge set", {"--fds", "game"}, "H", {a}, fds_cartridge_set()},
      {"--nes2 after --fds", {"--fds", "--nes2", "game", "0"}, "HD", {a}, fds_with_nes2()},
      {"--nes2 before --fds", {"--nes2", "--fds", "game"}, "HD", {a}, fds_with_nes2()},
      {"a number out of range", {"--fds", "game", "256"}, "HD", {a}, map_no_out_of_range("256")},
      {"no disk file", {"--fds", "game"}, "HD", {}, not_found("game.dka")},
      {"no block 1 in B",
       {"--fds", "game"},
       "HD",
       {a, std::string(side_size, '\0')},
       not_a_disk_side("game.dkb", "no block 1 (01 *NINTENDO-HVC*) at its start")},
      {"a byte past the last block of a longer D",
       {"--fds", "game"},
       "HD",
       {a, "", "", nonzero_past},
       not_a_disk_side("game.dkd", "bytes other than zero past its last block, from byte 65510")},
      {"a block that runs past the end of C",
       {"--fds", "game"},
       "HD",
       {a, "", plain_side(side_at(2), 0).substr(0, 300)},
       not_a_disk_side("game.dkc", "block 4 of file 2 runs past the end of the file")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    names before = {"game.fds", "game.prm"};
    for (std::size_t i = 0; i < r.files.size(); ++i) {
      if (!r.files[i].empty()) {
        write_file(disk_name[i], r.files[i]);
        before.push_back(disk_name[i]);
      }
    }
    write_file("game.fds", "earlier image");
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file("game.fds"), "earlier image");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(folder_contents(), before);
  }
  EXPECT_EQ(run({"--fds"}).out, usage());
  EXPECT_EQ(run({"--fds", "game", "0", "extra"}).out, usage());
}

// Block 1 that puts a side elsewhere than its file's letter, and QD CRCs
// that do not match, are advice: the side stays where its letter puts it.
TEST_F(fds, block_1s_numbers_and_wrong_crcs_are_advice) {
  const std::uint16_t wrong = 0x1234;
  write_file("game.dka", plain_side(side_at(0)));
  write_file("game.dkb", plain_side(side_at(2)));  // disk 2 side A by its block 1
  write_file("game.dkc", qd_side(side_at(2), &wrong));
  const run_result result = run({"--fds", "game"});
  EXPECT_EQ(result.status, 0);
  expect_err(result, advice_side_numbers("game.dkb", "disk 2 side A", "disk 1 side B") +
                         advice_crcs_wrong("game.dkc", "8 of 8") + advice_bios());
  EXPECT_TRUE(read_file("game.fds") == fds_header(3) + plain_side(side_at(0)) +
                                           plain_side(side_at(2)) + plain_side(side_at(2)));
}

// The first image of the list of disks with `sides` sides that `bad`
// matches, and the sides forged to its CRC-32: made-up sides whose last
// four bytes, past the last block, make the CRC.
struct listed_disk {
  known_disk disk;
  std::vector<std::string> sides;
};
listed_disk pick_listed_disk(std::size_t sides, bool bad) {
  for (std::size_t i = 0; i < disk_list::count; ++i) {
    const known_disk disk = describe_disk(i);
    if (disk.sides == sides && disk.bad_dump == bad && !disk.serial.empty()) {
      std::string image;
      for (std::size_t place = 0; place < sides; ++place) {
        image += plain_side(side_at(place));
      }
      image = with_crc(image, disk_list::crc[i]);
      listed_disk listed{disk, {}};
      for (std::size_t place = 0; place < sides; ++place) {
        listed.sides.push_back(image.substr(place * side_size, side_size));
      }
      return listed;
    }
  }
  ADD_FAILURE() << "no such disk in the list";
  return {};
}

// A disk the list knows is named, with its standing when the list calls
// the dump bad; in a run without --fds, as advice, the report as it was.
TEST_F(fds, a_listed_disk_is_named) {
  for (const bool bad : {false, true}) {
    SCOPED_TRACE(bad ? "a bad dump" : "a good dump");
    clear_folder();
    write_file("game.prm", "HD");
    const listed_disk listed = pick_listed_disk(2, bad);
    write_file("game.dka", listed.sides[0]);
    write_file("game.dkb", listed.sides[1]);
    const run_result result = run({"--fds", "game"});
    EXPECT_EQ(result.out, banner() + report("game.dka", 65500) + report("game.dkb", 65500) +
                              known_disk_line(listed.disk.title, listed.disk.serial) +
                              (bad ? bad_disk_standing() : "") + created("game.fds"));
    EXPECT_TRUE(read_file("game.fds") == fds_header(2) + listed.sides[0] + listed.sides[1]);
    const run_result as_it_is = run({"game", "0"});
    EXPECT_EQ(as_it_is.out, banner() + chr_not_found("game.chr") + report("game.dka", 65500) +
                                report("game.dkb", 65500) + created("game.NES"));
    expect_err(as_it_is, advice_fds("game", "game.fds") +
                             advice_known_disk(listed.disk.title, listed.disk.serial, bad));
  }
}

// A disk the list does not know by its data (saves change a disk) is
// described by its block 1, and called probably one of the listed disks
// whose serial has its game code.
TEST_F(fds, an_unlisted_disk_is_described_by_its_block_1) {
  const known_disk listed = describe_disk(0);
  const std::size_t dash = listed.serial.find('-');
  ASSERT_NE(dash, std::string::npos);
  const std::string code = listed.serial.substr(dash + 1, 3);
  side_plan plan = side_at(0);
  plan.game_code = code;
  write_file("game.dka", plain_side(plan));
  const run_result result = run({"--fds", "game"});
  std::string named;
  for (std::size_t i = 0; i < disk_list::count; ++i) {
    const known_disk disk = describe_disk(i);
    if (disk.serial.find("-" + code) != std::string::npos &&
        named.find(disk.title + " (") == std::string::npos) {
      named += (named.empty() ? "" : " or ") + disk.title + " (" + disk.serial + ")";
    }
  }
  EXPECT_EQ(result.out, banner() + report("game.dka", 65500) + disk_not_known() +
                            disk_block1_line("maker $01   game " + code +
                                             "   version 0   disk 1 side A   made 1986-02-21") +
                            disk_probably(named) + created("game.fds"));
}

// Without --fds a disk set converts as it always did; the advice names the
// command that writes the .fds, and a side --fds would refuse.
TEST_F(fds, a_disk_set_without_fds_is_told_of_it) {
  write_file("game.dka", data(1000, 10));
  const run_result result = run({"game.prm", "0"});
  EXPECT_EQ(result.out,
            banner() + chr_not_found("game.chr") + report("game.dka", 1000) + created("game.NES"));
  EXPECT_TRUE(read_file("game.NES") == header(4, 0, 1, 0) + data(1000, 10));
  expect_err(result,
             advice_fds("game.prm", "game.fds") +
                 advice_not_a_side("game.dka", "no block 1 (01 *NINTENDO-HVC*) at its start"));
  const run_result with_nes2 = run({"--nes2", "game", "0"});
  EXPECT_EQ(with_nes2.out, banner() + nes2_disk_set());
  expect_err(with_nes2, advice_fds("game", "game.fds"));
}

}  // namespace
}  // namespace trellim::testing
