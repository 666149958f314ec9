// Black-box tests of identification: `auto` takes the mapper number from the
// list of known cartridges, and a given number gets advice on standard error
// when the list knows the set under another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion.h"
#include "known_cartridges.h"

namespace trellim::testing {
namespace {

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
  const listed_set no_number = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return !c.map_no && c.boards.empty() && chr > 0;
  });
  const listed_set disagreeing =
      pick_listed([](const known_cartridge& c, std::int64_t) { return !c.boards.empty(); });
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
      // Boards with different numbers for the same data: both are named.
      {"in the list on boards that disagree", "H", disagreeing.prg, disagreeing.chr,
       report("game.prg", static_cast<long long>(disagreeing.prg.size())) +
           report("game.chr", static_cast<long long>(disagreeing.chr.size())) +
           auto_boards_disagree(disagreeing.cartridge.title,
                                board_choices(disagreeing.cartridge)) +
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
  const listed_set disagreeing =
      pick_listed([](const known_cartridge& c, std::int64_t) { return !c.boards.empty(); });
  const int one_of_them = *disagreeing.cartridge.boards.front().map_no;
  int neither = 0;
  while (std::any_of(disagreeing.cartridge.boards.begin(), disagreeing.cartridge.boards.end(),
                     [neither](const listed_board& b) { return b.map_no == neither; })) {
    ++neither;
  }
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
      {"boards that disagree, one of them given", disagreeing.prg, disagreeing.chr, one_of_them,
       ""},
      {"boards that disagree, neither given", disagreeing.prg, disagreeing.chr, neither,
       advice_listed_boards(disagreeing.cartridge.title, board_choices(disagreeing.cartridge))},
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

}  // namespace
}  // namespace trellim::testing
