// Black-box tests of --nes2: a NES 2.0 header with exact sizes, the number
// up to 4095 and a submapper, and RAM, timing and console type from the
// lists, or guessed and named in the advice; refused for disk sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

std::uint8_t at(const std::string& image, std::size_t offset) {
  return static_cast<std::uint8_t>(image.at(offset));
}

// A set no list knows: sizes, number and letters from the run, the rest
// guessed and named on standard error.
TEST_F(conversion, nes2_header_of_a_set_no_list_knows) {
  struct row {
    const char* what;
    std::string prm;
    std::size_t prg_size;
    std::size_t chr_size;  // 0: none
    std::string map_no;
    std::string expected_header;
    std::string guesses;
  };
  const std::vector<row> rows = {
      {"mapper 4, 128 KiB each", "H", 128 * kib, 128 * kib, "4",
       std::string("NES\x1A\x08\x10\x41\x08", 8) + std::string(8, '\0'),
       "submapper 0, no work RAM, no battery-backed RAM, timing NTSC"},
      // 8 KiB of program data said exactly; no character data: 8 KiB CHR-RAM.
      {"8 KiB of program data, battery", "H.T           E", 8 * kib, 0, "0",
       std::string("NES\x1A\x34\x00\x03\x08\x00\x0F\x70\x07", 12) + std::string(4, '\0'),
       "submapper 0, no work RAM, battery-backed RAM 8192 bytes (the battery letter), timing "
       "NTSC, CHR-RAM 8192 bytes (no character data)"},
      // Mapper 300, submapper 2: bytes 6, 7 and 8.
      {"mapper 300.2", "", 16 * kib, 8 * kib, "300.2",
       std::string("NES\x1A\x01\x01\xC0\x28\x21", 9) + std::string(7, '\0'),
       "no work RAM, no battery-backed RAM, timing NTSC"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.prg", data(r.prg_size, 1));
    if (r.chr_size != 0) {
      write_file("game.chr", data(r.chr_size, 2));
    }
    const run_result result = run({"--nes2", "game", r.map_no});
    std::string expected = banner() + report("game.prg", static_cast<long long>(r.prg_size));
    if (r.chr_size != 0) {
      expected += report("game.chr", static_cast<long long>(r.chr_size));
    } else if (r.prm.size() < 3 || r.prm[2] != 'T') {
      expected += chr_not_found("game.chr");
    }
    EXPECT_EQ(result.out, expected + nes2_report(r.expected_header) + created("game.NES"));
    EXPECT_EQ(result.status, 0);
    if (!launched()) {
      // 8 KiB of program data, said exactly, still needs a board that
      // takes it: the advice names --repeat-prg.
      EXPECT_EQ(result.err, (r.prg_size == 8 * kib
                                 ? advice_repeat_prg("trellim --nes2 --repeat-prg game", r.map_no)
                                 : std::string()) +
                                advice_nes2_guesses(r.guesses));
    }
    const std::string image = read_file("game.NES");
    EXPECT_EQ(image.substr(0, 16), r.expected_header);
    EXPECT_TRUE(image.substr(16) ==
                data(r.prg_size, 1) + (r.chr_size != 0 ? data(r.chr_size, 2) : std::string()));
  }
}

// A cartridge the list knows: with auto and with its number, every field
// from the list, nothing guessed; its sizes said exactly, the 8 KiB of
// program data that iNES rounds to 0 included.
TEST_F(conversion, nes2_header_from_the_list_of_known_cartridges) {
  struct row {
    const char* what;
    listed_set set;
  };
  const std::vector<row> rows = {
      {"battery-backed RAM", pick_listed([](const known_cartridge& c, std::int64_t chr) {
         return c.map_no && c.nes2.prg_nvram_shift != 0 && chr > 0;
       })},
      {"PAL, a submapper", pick_listed([](const known_cartridge& c, std::int64_t chr) {
         return c.map_no && c.nes2.timing == 1 && c.nes2.submapper != 0 && chr > 0;
       })},
      {"8 KiB of program data",
       pick_listed_sized([](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
         return c.map_no && prg == 8192 && chr == 8192;
       })},
  };
  for (const row& r : rows) {
    for (const bool given : {false, true}) {
      const known_cartridge& known = r.set.cartridge;
      SCOPED_TRACE(std::string(r.what) + (given ? ", number given" : ", auto"));
      ASSERT_TRUE(known.map_no);
      clear_folder();
      write_file("game.prm", prm_for(known));
      write_file("game.prg", r.set.prg);
      write_file("game.chr", r.set.chr);
      const run_result result =
          run({"--nes2", "game", given ? std::to_string(*known.map_no) : "auto"});
      std::string expected = banner() +
                             report("game.prg", static_cast<long long>(r.set.prg.size())) +
                             report("game.chr", static_cast<long long>(r.set.chr.size()));
      if (!given) {
        expected += known_line(known.title, known.board, *known.map_no);
      }
      EXPECT_EQ(result.out,
                expected + nes2_report(read_file("game.NES").substr(0, 16)) + created("game.NES"));
      EXPECT_EQ(result.status, 0);
      if (r.set.prg.size() == 8192) {
        EXPECT_EQ(result.err, advice_repeat_prg("trellim --nes2 --repeat-prg game",
                                                given ? std::to_string(*known.map_no) : "auto"));
      } else {
        expect_no_error_stream(result);
      }
      const std::string image = read_file("game.NES");
      const nes2_fields& f = known.nes2;
      EXPECT_EQ(at(image, 6) >> 4, *known.map_no & 0x0F);
      EXPECT_EQ(at(image, 6) & 0x02, f.prg_nvram_shift != 0 ? 0x02 : 0);
      EXPECT_EQ(at(image, 7), 0x08 | (*known.map_no & 0xF0) | f.console);
      // Byte 8: the submapper, and the number's bits 8 to 11.
      EXPECT_EQ(at(image, 8), f.submapper << 4 | *known.map_no >> 8);
      EXPECT_EQ(at(image, 10), f.prg_ram_shift | f.prg_nvram_shift << 4);
      EXPECT_EQ(at(image, 11), f.chr_ram_shift | f.chr_nvram_shift << 4);
      EXPECT_EQ(at(image, 12), f.timing);
      EXPECT_EQ(at(image, 15), f.expansion);
      if (r.set.prg.size() == 8192) {
        EXPECT_EQ(at(image, 4), 13 << 2);
        EXPECT_EQ(at(image, 9) & 0x0F, 0x0F);
      }
    }
  }
}

// PlayChoice-10 dumps of the list of dumps: some count the 8 KiB INST ROM
// into the character data (NESdev wiki, "NES 2.0": the INST ROM follows the
// CHR-ROM and is not counted in it). --nes2 counts the character data
// without it, or none and 8 KiB of CHR-RAM where the INST ROM is all of
// the file; every byte stays where it was; the advice says so. The default
// header counts the whole file, as before.
TEST_F(conversion, nes2_header_leaves_a_playchoice_inst_rom_out_of_the_character_data) {
  struct row {
    const char* what;
    dumped_set set;
    std::int64_t chr_rom;  // what the NES 2.0 header counts
  };
  auto playchoice = [](bool inst_rom, bool rom_left) {
    return pick_dump([=](const known_dump& d, std::int64_t prg, std::int64_t chr) {
      return d.console == 2 && d.inst_rom == inst_rom && d.map_no && prg % (16 * kib) == 0 &&
             chr % (8 * kib) == 0 && (chr > static_cast<std::int64_t>(8 * kib)) == rom_left;
    });
  };
  const std::vector<row> rows = {
      {"CHR-ROM and the INST ROM", playchoice(true, true), -8 * static_cast<std::int64_t>(kib)},
      {"the INST ROM alone", playchoice(true, false), -8 * static_cast<std::int64_t>(kib)},
      {"no INST ROM", playchoice(false, true), 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + ": " + r.set.dump.name);
    const auto chr_size = static_cast<std::int64_t>(r.set.chr.size());
    const std::int64_t chr_rom = chr_size + r.chr_rom;
    for (const bool nes2 : {false, true}) {
      clear_folder();
      write_file("game.prm", "V");
      write_file("game.prg", r.set.prg);
      write_file("game.chr", r.set.chr);
      const run_result result = nes2 ? run({"--nes2", "game", "auto"}) : run({"game", "auto"});
      EXPECT_EQ(result.status, 0);
      const std::string image = read_file("game.NES");
      EXPECT_TRUE(image.substr(16) == r.set.prg + r.set.chr);
      if (!nes2) {
        EXPECT_EQ(at(image, 5), chr_size / static_cast<std::int64_t>(8 * kib));
        EXPECT_EQ(at(image, 7) & 0x0F, 0);
        continue;
      }
      EXPECT_EQ(at(image, 5), chr_rom / static_cast<std::int64_t>(8 * kib));
      EXPECT_EQ(at(image, 9) >> 4, 0);
      EXPECT_EQ(at(image, 7) & 0x0F, 0x08 | 2);
      // No character data left: 8 KiB of CHR-RAM, guessed.
      EXPECT_EQ(at(image, 11), chr_rom == 0 ? 7 : 0);
      if (!launched()) {
        const std::string said =
            "trellim: the list of dumps says the last 8192 bytes of game.chr are the "
            "PlayChoice-10's INST ROM: the NES 2.0 header does not count them as character "
            "data, and they follow it in the image as they stand\n";
        EXPECT_EQ(result.err.find(said) != std::string::npos, r.chr_rom != 0) << result.err;
      }
    }
  }
}

// A board whose number is above 255 (NESdev wiki, "NES 2.0 Mapper 268" and
// the like): --nes2 auto writes it; without --nes2 the run says that only a
// NES 2.0 header holds it and names the option.
TEST_F(conversion, numbers_above_255_from_the_lists_need_nes2) {
  const listed_set set = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && *c.map_no > 255 && chr > 0;
  });
  const known_cartridge& known = set.cartridge;
  ASSERT_TRUE(known.map_no);
  const std::string expected = listed_set_files(set.prg, set.chr, &known);
  const run_result refused = run({"game", "auto"});
  EXPECT_EQ(refused.out,
            expected + auto_needs_nes2(known.title, *known.map_no) + not_created("game.NES"));
  EXPECT_EQ(refused.status, 1);
  if (!launched()) {
    EXPECT_EQ(refused.err, advice_nes2_auto("trellim --nes2 game"));
  }
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  const run_result written = run({"--nes2", "game", "auto"});
  const std::string image = read_file("game.NES");
  EXPECT_EQ(written.out, expected + known_line(known.title, known.board, *known.map_no) +
                             nes2_report(image.substr(0, 16)) + created("game.NES"));
  EXPECT_EQ(at(image, 6) >> 4, *known.map_no & 0x0F);
  EXPECT_EQ(at(image, 7) & 0xF0, *known.map_no & 0xF0);
  EXPECT_EQ(at(image, 8) & 0x0F, *known.map_no >> 8);
}

// The number out of the NES 2.0 range, and a disk set, end the run before
// any output; without --nes2 the iNES range holds.
TEST_F(conversion, nes2_refusals) {
  struct row {
    const char* what;
    std::vector<std::string> args;
    std::string prm;
    std::string expected_out;  // after the banner
  };
  const std::vector<row> rows = {
      {"4096", {"--nes2", "game", "4096"}, "H", map_no_out_of_range_nes2("4096")},
      {"a submapper of 16", {"--nes2", "game", "4.16"}, "H", map_no_out_of_range_nes2("4.16")},
      {"a submapper without --nes2", {"game", "4.1"}, "H", map_no_out_of_range("4.1")},
      {"a disk set", {"--nes2", "game", "0"}, "HD", nes2_disk_set()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.prg", data(16 * kib, 1));
    write_file("game.dka", data(1000, 3));
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(exists("game.NES"));
  }
}

}  // namespace
}  // namespace trellim::testing
