#include "nes2_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trellim {
namespace {

known_cartridge cartridge_with(std::uint8_t map_no, const nes2_fields& fields) {
  known_cartridge cartridge;
  cartridge.title = "Game (Europe)";
  cartridge.board = "BOARD";
  cartridge.map_no = map_no;
  cartridge.nes2 = fields;
  return cartridge;
}

// Where each field comes from: a list, the number given, or a guess that the
// advice names.
TEST(nes2_fields, from_the_lists_or_guessed_and_named) {
  const nes2_fields listed{1, 7, 0, 0, 0, 1, 0, 0};  // submapper 1, 8 KiB work RAM, PAL
  known_dump tied;
  tied.map_no = 4;
  tied.origin = cartridge_with(4, listed);
  known_dump own;
  own.map_no = 4;
  own.timing = 2;
  own.console = 1;
  struct row {
    const char* what;
    std::optional<known_cartridge> known;
    std::optional<known_dump> dump;
    set_facts facts;
    nes2_fields expected;
    std::string guesses;
  };
  const row rows[] = {
      {"the cartridge list, its number",
       cartridge_with(4, listed),
       std::nullopt,
       {4, std::nullopt, true, false},
       listed,
       ""},
      // Another number than the list's: the list's submapper is not for it.
      {"the cartridge list, another number",
       cartridge_with(4, listed),
       std::nullopt,
       {1, std::nullopt, true, false},
       {0, 7, 0, 0, 0, 1, 0, 0},
       ""},
      {"a submapper given",
       cartridge_with(4, listed),
       std::nullopt,
       {4, 3, true, false},
       {3, 7, 0, 0, 0, 1, 0, 0},
       ""},
      {"a dump of a listed game", std::nullopt, tied, {4, std::nullopt, true, false}, listed, ""},
      // A dump only the list of dumps knows: its name gives timing and console.
      {"a dump of its own",
       std::nullopt,
       own,
       {4, std::nullopt, true, false},
       {0, 0, 0, 0, 0, 2, 1, 0},
       "submapper 0, no work RAM, no battery-backed RAM, Vs. PPU any RP2C03 and normal Vs. "
       "hardware"},
      {"no list, battery letter, no character data",
       std::nullopt,
       std::nullopt,
       {2, std::nullopt, false, true},
       {0, 0, 7, 7, 0, 0, 0, 0},
       "submapper 0, no work RAM, battery-backed RAM 8192 bytes (the battery letter), timing "
       "NTSC, CHR-RAM 8192 bytes (no character data)"},
      // A listed cartridge without character data whose list gives no CHR-RAM.
      {"no CHR-RAM in the list",
       cartridge_with(4, listed),
       std::nullopt,
       {4, std::nullopt, false, false},
       {1, 7, 0, 7, 0, 1, 0, 0},
       "CHR-RAM 8192 bytes (no character data)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const nes2_choice choice = choose_nes2_fields(r.known, r.dump, r.facts);
    EXPECT_EQ(choice.fields, r.expected);
    EXPECT_EQ(choice.guesses, r.guesses);
    EXPECT_FALSE(choice.battery_alone);
  }
}

// The battery letter where the list gives no battery-backed RAM (NES 2.0:
// RAM inside the mapper is not counted, and the bit stands alone): the
// field stays as the list has it, and the choice says so; where the list
// gives the RAM, there is nothing to say.
TEST(nes2_fields, the_battery_letter_without_battery_backed_ram) {
  const nes2_fields without{0, 0, 0, 0, 0, 0, 0, 0};
  const nes2_fields with{0, 0, 7, 0, 0, 0, 0, 0};
  const nes2_choice alone =
      choose_nes2_fields(cartridge_with(19, without), std::nullopt, {19, std::nullopt, true, true});
  EXPECT_EQ(alone.fields, without);
  EXPECT_TRUE(alone.battery_alone);
  EXPECT_FALSE(
      choose_nes2_fields(cartridge_with(19, with), std::nullopt, {19, std::nullopt, true, true})
          .battery_alone);
  EXPECT_FALSE(
      choose_nes2_fields(cartridge_with(19, without), std::nullopt, {19, std::nullopt, true, false})
          .battery_alone);
}

// A timing that the list's regions only suggest is named in the advice,
// with the rule it follows: "World" taken as NTSC, Dendy for an original
// game of a Chinese publisher, NTSC for another unlicensed game; a timing
// the regions say is not.
TEST(nes2_fields, a_timing_the_regions_only_suggest_is_named) {
  struct row {
    const char* what;
    std::uint8_t timing;
    timing_basis basis;
    std::string guesses;
  };
  const row rows[] = {
      {"the regions", 2, timing_basis::regions, ""},
      {"World", 0, timing_basis::world_as_ntsc,
       "timing NTSC (the list says World, but not that the same data was sold in PAL regions)"},
      {"a Chinese publisher", 3, timing_basis::chinese_publisher,
       "timing Dendy (an original game of a Chinese publisher the list names)"},
      {"unlicensed", 0, timing_basis::unlicensed,
       "timing NTSC (an unlicensed game, of no publisher known for Dendy)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    known_cartridge known = cartridge_with(4, {0, 0, 0, 0, 0, r.timing, 0, 0});
    known.timing = r.basis;
    const nes2_choice choice =
        choose_nes2_fields(known, std::nullopt, {4, std::nullopt, true, false});
    EXPECT_EQ(choice.fields.timing, r.timing);
    EXPECT_EQ(choice.guesses, r.guesses);
    // The same from a dump that only the list of dumps knows, after the
    // guesses no list answers.
    known_dump dump;
    dump.map_no = 4;
    dump.timing = r.timing;
    dump.timing_from = r.basis;
    const std::string dump_guesses =
        choose_nes2_fields(std::nullopt, dump, {4, std::nullopt, true, false}).guesses;
    EXPECT_EQ(dump_guesses, "submapper 0, no work RAM, no battery-backed RAM" +
                                (r.guesses.empty() ? "" : ", " + r.guesses));
  }
}

}  // namespace
}  // namespace trellim
