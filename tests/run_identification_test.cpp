// Black-box tests of identification: `auto` takes the mapper number from the
// list of known cartridges or, for a set only it knows, from the list of
// dumps; a given number gets advice on standard error when a list knows the
// set under another, or calls its dump bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion.h"
#include "known_cartridges.h"
#include "known_dumps.h"

namespace trellim::testing {
namespace {

TEST_F(conversion, auto_takes_the_mapper_number_from_the_list_of_known_cartridges) {
  struct row {
    const char* what;
    listed_set set;
  };
  const std::vector<row> rows = {
      {"program and character data", pick_listed([](const known_cartridge& c, std::int64_t chr) {
         return c.map_no > 0 && c.map_no <= 255 && chr > 0;
       })},
      {"character RAM, no character data",
       pick_listed([](const known_cartridge& c, std::int64_t chr) {
         return c.map_no > 0 && c.map_no <= 255 && chr == 0;
       })},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    const known_cartridge& known = r.set.cartridge;
    ASSERT_TRUE(known.map_no);
    const std::string expected = listed_set_files(r.set.prg, r.set.chr, &known);
    const run_result result = run({"game", "auto"});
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

// A cartridge the list knows whose data the header cannot count in whole
// units (8 KiB of program data, say): the image is what the number makes,
// and the report, which a user of auto reads, says that it will not load as
// it stands, as the advice does.
TEST_F(conversion, auto_says_in_the_report_when_the_header_cannot_count_the_data) {
  struct row {
    const char* what;
    listed_set set;
  };
  const std::vector<row> rows = {
      {"program data",
       pick_listed_sized([](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
         return c.map_no && prg % 16384 != 0 && chr % 8192 == 0;
       })},
      {"character data",
       pick_listed_sized([](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
         return c.map_no && prg % 16384 == 0 && chr % 8192 != 0;
       })},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    const known_cartridge& known = r.set.cartridge;
    ASSERT_TRUE(known.map_no);
    const auto prg_size = static_cast<long long>(r.set.prg.size());
    const auto chr_size = static_cast<long long>(r.set.chr.size());
    write_file("game.prm", prm_for(known));
    write_file("game.prg", r.set.prg);
    write_file("game.chr", r.set.chr);
    const run_result result = run({"game", "auto"});
    std::string units;
    std::string advice;
    if (prg_size % 16384 != 0) {
      units += units_line("game.prg", prg_size, 16);
      advice += advice_units("game.prg", prg_size, 16);
    }
    if (prg_size == 8192) {
      advice += advice_repeat_prg("trellim --repeat-prg game", "auto");
    }
    if (chr_size % 8192 != 0) {
      units += units_line("game.chr", chr_size, 8);
      advice += advice_units("game.chr", chr_size, 8);
    }
    EXPECT_EQ(result.out, banner() + report("game.prg", prg_size) + report("game.chr", chr_size) +
                              known_line(known.title, known.board, *known.map_no) + units +
                              created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, advice);
    EXPECT_EQ(
        read_file("game.NES").substr(4, 2),
        std::string({static_cast<char>(prg_size / 16384), static_cast<char>(chr_size / 8192)}));
  }
}

// A cartridge the list marks a bad dump says so: in the report with auto,
// as advice with a number.
TEST_F(conversion, a_bad_dump_of_the_cartridge_list_says_so) {
  const listed_set set = pick_listed_sized(
      [](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
        return c.map_no && *c.map_no <= 255 && prg % 16384 == 0 && chr % 8192 == 0 && chr > 0;
      },
      true);
  const known_cartridge& known = set.cartridge;
  ASSERT_TRUE(known.bad_dump);
  const std::string expected = listed_set_files(set.prg, set.chr, &known);
  const run_result with_auto = run({"game", "auto"});
  EXPECT_EQ(with_auto.out, expected + known_line(known.title, known.board, *known.map_no) +
                               standing_line(bad_cartridge_dump()) + created("game.NES"));
  EXPECT_EQ(with_auto.status, 0);
  expect_no_error_stream(with_auto);
  const run_result with_number = run({"game", std::to_string(*known.map_no)});
  EXPECT_EQ(with_number.out, expected + created("game.NES"));
  if (!launched()) {
    EXPECT_EQ(with_number.err, advice_cartridge_standing(known.title));
  }
}

// Nothing is guessed: a set the list does not know, or knows without a
// number, and a disk set make no image.
TEST_F(conversion, auto_refuses_what_the_list_cannot_number) {
  const auto whole_units = [](std::int64_t prg, std::int64_t chr) {
    return prg % 16384 == 0 && chr % 8192 == 0;
  };
  const listed_set no_number =
      pick_listed_sized([&](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
        return !c.map_no && c.boards.empty() && !c.no_number && whole_units(prg, chr);
      });
  const listed_set disagreeing =
      pick_listed([](const known_cartridge& c, std::int64_t) { return !c.boards.empty(); });
  // A board that no number describes (the Game Genie, 4 KiB of program
  // data): the advice says so instead of asking for a number.
  const listed_set none_exists = pick_listed_sized(
      [](const known_cartridge& c, std::int64_t, std::int64_t) { return c.no_number; });
  // A bad dump is said whatever stops the run: no number, or one above 255.
  const listed_set bad_without =
      pick_listed_sized([&](const known_cartridge& c, std::int64_t prg,
                            std::int64_t chr) { return !c.map_no && whole_units(prg, chr); },
                        true);
  const listed_set bad_above_255 = pick_listed_sized(
      [&](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
        return c.map_no && *c.map_no > 255 && whole_units(prg, chr);
      },
      true);
  const auto reports = [](const listed_set& set) {
    return report("game.prg", static_cast<long long>(set.prg.size())) +
           (set.chr.empty() ? "" : report("game.chr", static_cast<long long>(set.chr.size())));
  };
  struct row {
    const char* what;
    std::string prm;
    std::string prg;
    std::string chr;
    std::string expected_out;  // after the banner
    std::string expected_err;
  };
  const std::string give_number = advice_give_number("trellim game");
  const std::vector<row> rows = {
      {"not in the list", "H", data(32 * kib, 1), data(8 * kib, 2),
       report("game.prg", 32 * kib) + report("game.chr", 8 * kib) + auto_not_known() +
           not_created("game.NES"),
       give_number},
      {"in the list without a number", "H", no_number.prg, no_number.chr,
       reports(no_number) + auto_no_number(no_number.cartridge.title, no_number.cartridge.board) +
           not_created("game.NES"),
       give_number},
      // Boards with different numbers for the same data: both are named.
      // The advice names the boards' choice, not a number no list gives.
      {"in the list on boards that disagree", "H", disagreeing.prg, disagreeing.chr,
       reports(disagreeing) +
           auto_boards_disagree(disagreeing.cartridge.title, board_choices(disagreeing.cartridge)) +
           not_created("game.NES"),
       text("trellim: the list gives this data boards with different numbers (see above): give "
            "the one your cartridge was made on: trellim game NUMBER\n")},
      {"a board no number describes", "H", none_exists.prg, none_exists.chr,
       reports(none_exists) +
           auto_no_number(none_exists.cartridge.title, none_exists.cartridge.board) +
           not_created("game.NES"),
       (none_exists.prg.size() % 16384 == 0
            ? ""
            : advice_units("game.prg", static_cast<long long>(none_exists.prg.size()), 16)) +
           "trellim: no mapper number describes board " + none_exists.cartridge.board +
           ", so neither an iNES nor a NES 2.0 header can say how to run this cartridge\n"},
      {"a bad dump without a number", "H", bad_without.prg, bad_without.chr,
       reports(bad_without) +
           auto_no_number(bad_without.cartridge.title, bad_without.cartridge.board) +
           standing_line(bad_cartridge_dump()) + not_created("game.NES"),
       bad_without.cartridge.no_number
           ? "trellim: no mapper number describes board " + bad_without.cartridge.board +
                 ", so neither an iNES nor a NES 2.0 header can say how to run this cartridge\n"
           : give_number},
      {"a bad dump above 255 without --nes2", "H", bad_above_255.prg, bad_above_255.chr,
       reports(bad_above_255) +
           auto_needs_nes2(bad_above_255.cartridge.title, *bad_above_255.cartridge.map_no) +
           standing_line(bad_cartridge_dump()) + not_created("game.NES"),
       advice_nes2_auto("trellim --nes2 game")},
      // Refused as soon as the parameter line says so, before any disk file.
      {"a disk set", "HD", "", "", auto_disk_set(), advice_give_disk_number("game")},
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
    // What to do next, on standard error.
    if (!launched()) {
      EXPECT_EQ(result.err, r.expected_err);
    }
    EXPECT_EQ(read_file("game.NES"), "earlier output");
    EXPECT_EQ(folder_contents(), before);
  }
}

// With a number, the report and the image are what they always were; the
// list and the sizes give advice on standard error, and only where there is
// something to say.
TEST_F(conversion, a_given_number_gets_advice_on_standard_error_only) {
  // Cartridges whose board the parameter line 'H' describes, so that
  // the run says nothing of the letters.
  const auto wired_as_h = [](const known_cartridge& c) {
    return !c.battery &&
           (c.mirroring == listed_mirroring::vertical || c.mirroring == listed_mirroring::not_said);
  };
  const listed_set listed = pick_listed([&wired_as_h](const known_cartridge& c, std::int64_t chr) {
    return c.map_no > 0 && c.map_no <= 255 && chr > 0 && wired_as_h(c);
  });
  const int listed_no = *listed.cartridge.map_no;
  const int other_no = (listed_no + 1) % 256;
  const listed_set disagreeing =
      pick_listed([](const known_cartridge& c, std::int64_t) { return !c.boards.empty(); });
  const std::string disagreeing_prm = prm_for(disagreeing.cartridge);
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
    std::string prm = "H";
  };
  const std::vector<row> rows = {
      {"the list agrees", listed.prg, listed.chr, listed_no, ""},
      {"the list knows another number", listed.prg, listed.chr, other_no,
       advice_listed_otherwise(listed.cartridge.title, listed.cartridge.board, listed_no)},
      {"the list does not know the set", data(32 * kib, 1), data(8 * kib, 2), 4, ""},
      {"boards that disagree, one of them given", disagreeing.prg, disagreeing.chr, one_of_them, "",
       disagreeing_prm},
      {"boards that disagree, neither given", disagreeing.prg, disagreeing.chr, neither,
       advice_listed_boards(disagreeing.cartridge.title, board_choices(disagreeing.cartridge)),
       disagreeing_prm},
      {"sizes that are not whole units", data(40000, 1), data(12000, 2), 4,
       advice_units("game.prg", 40000, 16) + advice_units("game.chr", 12000, 8)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_file("game.prm", r.prm);
    write_file("game.prg", r.prg);
    write_file("game.chr", r.chr);
    const run_result result = run({"game", std::to_string(r.map_no)});
    EXPECT_EQ(result.out, banner() + report("game.prg", static_cast<long long>(r.prg.size())) +
                              report("game.chr", static_cast<long long>(r.chr.size())) +
                              created("game.NES"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, r.expected_err);
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    const int letters = (r.prm[0] == 'H'   ? 0x01
                         : r.prm[0] == 'N' ? 0x08
                                           : 0) |
                        (r.prm.size() > 14 && r.prm[14] == 'E' ? 0x02 : 0);
    EXPECT_TRUE(read_file("game.NES") == header(byte(static_cast<int>(r.prg.size() / 16384)),
                                                byte(static_cast<int>(r.chr.size() / 8192)),
                                                byte(letters | ((r.map_no & 0x0F) << 4)),
                                                byte(r.map_no & 0xF0)) +
                                             r.prg + r.chr);
  }
}

// The list of dumps: sets the cartridge list does not know, but the list of
// dumps does. With auto, the report names the dump as the list does, says
// where the number came from (the list of dumps, or the board of the game's
// cartridge), and what the list's standing means for the image; the image
// is the one the number makes.
TEST_F(conversion, auto_takes_the_number_of_a_dump_only_the_list_of_dumps_knows) {
  struct row {
    const char* what;
    dumped_set set;
  };
  const std::vector<row> rows = {
      {"its own number, no standing",
       pick_dump([](const known_dump& d, std::int64_t prg, std::int64_t chr) {
         return d.map_no && !d.origin && d.standing == dump_standing::not_said &&
                prg % 16384 == 0 && chr > 0 && chr % 8192 == 0;
       })},
      {"its own number, no character data",
       pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
         return d.map_no && !d.origin && d.standing == dump_standing::not_said && chr == 0;
       })},
      {"the number of its game's board",
       pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
         return d.map_no && d.origin && d.standing == dump_standing::not_said && chr > 0;
       })},
      {"a known bad dump with a good one",
       pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
         return d.map_no && d.standing == dump_standing::bad && d.good && chr > 0;
       })},
      {"a known bad dump without a good one",
       pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
         return d.map_no && d.standing == dump_standing::bad && !d.good && chr > 0;
       })},
      {"an overdump", pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
         return d.map_no && d.standing == dump_standing::overdumped && chr > 0;
       })},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    const known_dump& dump = r.set.dump;
    ASSERT_TRUE(dump.map_no);
    std::string expected =
        listed_set_files(r.set.prg, r.set.chr, dump.origin ? &*dump.origin : nullptr);
    const run_result result = run({"game", "auto"});
    expected += dump.origin
                    ? dump_line(dump.name, *dump.map_no, dump.origin->board, dump.origin->title)
                    : dump_line(dump.name, *dump.map_no);
    if (dump.standing == dump_standing::bad || dump.standing == dump_standing::overdumped) {
      expected += standing_line(standing_text(dump));
    }
    EXPECT_EQ(result.out, expected + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    expect_no_error_stream(result);
    const std::string image = read_file("game.NES");
    EXPECT_EQ(run({"game", std::to_string(*dump.map_no)}).status, 0);
    EXPECT_TRUE(image == read_file("game.NES"));
  }
}

// With a number, the list of dumps gives advice only: when it knows the set
// under another number, and when it calls the dump bad or overdumped. The
// report and the image are what the number makes.
TEST_F(conversion, a_given_number_gets_advice_from_the_list_of_dumps) {
  const dumped_set own = pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
    return d.map_no && !d.origin && d.standing == dump_standing::not_said && chr > 0;
  });
  const dumped_set tied = pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
    return d.map_no && d.origin && d.standing == dump_standing::not_said && chr > 0;
  });
  const dumped_set bad = pick_dump([](const known_dump& d, std::int64_t, std::int64_t chr) {
    return d.map_no && d.standing == dump_standing::bad && d.good && chr > 0;
  });
  const auto other = [](const dumped_set& set) { return (*set.dump.map_no + 1) % 256; };
  const auto standing = [](const dumped_set& set) {
    return text("trellim: the list of dumps has this set as " + std::string(set.dump.name) + ", " +
                standing_text(set.dump) + "\n");
  };
  struct row {
    const char* what;
    const dumped_set& set;
    int map_no;
    std::string expected_err;
  };
  const std::vector<row> rows = {
      {"the list agrees", own, *own.dump.map_no, ""},
      {"another number", own, other(own), advice_dump_otherwise(own.dump.name, *own.dump.map_no)},
      {"another number, from the game's board", tied, other(tied),
       advice_dump_otherwise(tied.dump.name, *tied.dump.map_no, tied.dump.origin->board,
                             tied.dump.origin->title)},
      {"a bad dump, the number agrees", bad, *bad.dump.map_no, standing(bad)},
      {"a bad dump, another number", bad, other(bad),
       (bad.dump.origin ? advice_dump_otherwise(bad.dump.name, *bad.dump.map_no,
                                                bad.dump.origin->board, bad.dump.origin->title)
                        : advice_dump_otherwise(bad.dump.name, *bad.dump.map_no)) +
           standing(bad)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.set.dump.origin ? prm_for(*r.set.dump.origin) : "H");
    write_file("game.prg", r.set.prg);
    write_file("game.chr", r.set.chr);
    const run_result result = run({"game", std::to_string(r.map_no)});
    EXPECT_EQ(result.out, banner() + report("game.prg", static_cast<long long>(r.set.prg.size())) +
                              report("game.chr", static_cast<long long>(r.set.chr.size())) +
                              created("game.NES"));
    EXPECT_EQ(result.status, 0);
    if (!launched()) {
      EXPECT_EQ(result.err, r.expected_err);
    }
    EXPECT_EQ(static_cast<std::uint8_t>(read_file("game.NES")[6]) >> 4, r.map_no & 0x0F);
  }
}

// Data the lists do not know as a whole, one chip of which a listed
// cartridge has: the game is named by that chip. Its character data
// missing stops auto, with the file to find; a number given converts as
// it always did, with the game in the advice. Character data that differs
// (a hack, a translation) takes the cartridge's number, said as probable,
// where every cartridge with that program data has one number.
TEST_F(conversion, a_set_with_one_listed_chip_is_named_by_it) {
  // A cartridge alone in the list with its program data, whole units.
  listed_set known;
  for (std::size_t i = 0; i < known_list::count && known.prg.empty(); ++i) {
    const known_cartridge c = describe(i);
    const data_key prg = known_prg(i);
    const data_key chr = known_chr(i);
    if (c.map_no && *c.map_no <= 255 && c.boards.empty() && !c.bad_dump && chr.size > 0 &&
        prg.size % 16384 == 0 && chr.size % 8192 == 0 && prg.size < 1048576 && chr.size < 1048576 &&
        cartridges_with_chip(false, prg).size() == 1) {
      known = {c, data_with_crc(static_cast<std::size_t>(prg.size), 1, prg.crc),
               data_with_crc(static_cast<std::size_t>(chr.size), 2, chr.crc)};
    }
  }
  ASSERT_FALSE(known.prg.empty());
  const known_cartridge& c = known.cartridge;
  const std::string map_no = std::to_string(*c.map_no);
  // No .chr beside the program data.
  write_file("game.prm", prm_for(c));
  write_file("game.prg", known.prg);
  // The missing file is said when it is looked for, before any copy.
  const std::string before = banner() + chr_not_found("game.chr") +
                             report("game.prg", static_cast<long long>(known.prg.size()));
  const std::string find_chr =
      text("trellim: find game.chr, the cartridge's " + std::to_string(known.chr.size()) +
           " bytes of character data, and put it beside game.prg (or, if the parameter line says "
           "there is none, mend it); then run the same command again\n");
  const run_result missing = run({"game", "auto"});
  EXPECT_EQ(missing.out,
            before +
                text("map-no:auto " + c.title + ": its program data is this cartridge's, whose " +
                     std::to_string(known.chr.size()) +
                     " bytes of character data are missing (game.chr not "
                     "found) \n") +
                not_created("game.NES"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(exists("game.NES"));
  if (!launched()) {
    EXPECT_EQ(missing.err, find_chr);
  }
  // A number given: the image as that number makes it, the game said.
  const run_result given = run({"game", map_no});
  EXPECT_EQ(given.out, before + created("game.NES"));
  EXPECT_EQ(given.status, 0);
  if (!launched()) {
    EXPECT_EQ(given.err, find_chr);
  }
  // Other character data: probably the game, with its number.
  const std::string hacked = data(known.chr.size(), 77);
  write_file("game.chr", hacked);
  remove_file("game.NES");
  const run_result probably = run({"game", "auto"});
  const std::string image = read_file("game.NES");
  EXPECT_EQ(probably.status, 0) << probably.out;
  EXPECT_NE(probably.out.find(text("game : probably " + c.title + "   board : " + c.board +
                                   "   map-no : " + map_no + " \n")),
            std::string::npos)
      << probably.out;
  EXPECT_NE(probably.out.find(
                text("probably : the program data is " + c.title + "'s; the character data (")),
            std::string::npos)
      << probably.out;
  EXPECT_NE(probably.out.find("a hack or a translation?"), std::string::npos);
  // The bytes are those the number makes.
  EXPECT_EQ(run({"game", map_no}).status, 0);
  EXPECT_TRUE(read_file("game.NES") == image);
}

// The parameter line beside what the list knows of the board: a mirroring
// or battery it contradicts is said, with --fix named; the image keeps the
// parameter line's bits.
TEST_F(conversion, a_parameter_line_the_list_contradicts_is_said) {
  const listed_set known = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && *c.map_no <= 255 && chr > 0 && !c.battery &&
           c.mirroring == listed_mirroring::horizontal;
  });
  const known_cartridge& c = known.cartridge;
  write_file("game.prm", "H");
  write_file("game.prg", known.prg);
  write_file("game.chr", known.chr);
  const run_result result = run({"game", "auto"});
  EXPECT_EQ(result.out,
            banner() + report("game.prg", static_cast<long long>(known.prg.size())) +
                report("game.chr", static_cast<long long>(known.chr.size())) +
                known_line(c.title, c.board, *c.map_no) +
                text("prm : the parameter line gives vertical mirroring; the list gives the board "
                     "wired for horizontal mirroring: the image keeps the parameter line's \n") +
                created("game.NES"));
  if (!launched()) {
    EXPECT_EQ(result.err, text("trellim: trellim --fix game.NES gives the image the list's "
                               "mirroring and battery bits\n"));
  }
  EXPECT_EQ(static_cast<std::uint8_t>(read_file("game.NES")[6]) & 0x0F, 0x01);
  // A parameter file of random bytes with 'D' at position 1, beside a
  // cartridge's data and no disk file: said, as well as what ends the run.
  std::string random = data(200, 5);
  random[1] = 'D';
  random[0] = 'V';
  random[2] = '\0';
  write_file("game.prm", random);
  const run_result disk = run({"game", "0"});
  EXPECT_EQ(disk.out,
            banner() +
                text("prm : game.prm is not text (byte 0x00 at position 2): its first line was "
                     "taken as it stands: horizontal mirroring, a disk set \n"
                     "prm : game.prm marks a disk set ('D' at position 1), but game.prg is here "
                     "and no disk file \n") +
                not_found("game.dka"));
  EXPECT_EQ(disk.status, 1);
}

}  // namespace
}  // namespace trellim::testing
