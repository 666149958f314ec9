// The list of known cartridges: the program and character data of every
// cartridge in the list that Debian's mame-data package installs (licence
// CC0-1.0), each kind keyed by its size and CRC-32, with the cartridge's
// title, its board and the iNES mapper number of that board where the board
// decides one. tools/make_known_cartridges.py writes the list itself,
// known_cartridges_list.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nes_header.h"
#include "string_table.h"

namespace trellim {

// The generated list: `count` entries, sorted by title, no two with the
// same data. Each field is an array of its own, which the page's compression
// likes better than a structure per entry.
namespace known_list {
// Titles (one per entry, in order) and board names (sorted, each once).
extern const std::size_t count;
extern const string_table titles;
extern const string_table boards;
extern const std::uint32_t chr_crc[];
extern const std::uint32_t size_pairs[][2];  // program and character data, in bytes
extern const std::uint8_t sizes[];           // an index into size_pairs
extern const std::uint16_t board[];          // an index among the board names
extern const std::int16_t
    map_no[];  // -1 where the list gives none, -2 for a board no number describes
// Entries whose data the list gives on boards with different numbers (their
// map_no is -1): rows of the entry, a board's index and its number (-1 for
// none), sorted by entry; `alternative_count` rows and then one of -1s.
extern const std::size_t alternative_count;
extern const std::int16_t alternatives[][3];
// NES 2.0: each entry's submapper; its RAM's shift counts (work RAM,
// battery-backed RAM, CHR-RAM, battery-backed CHR-RAM, four bits each from
// the lowest); its timing (bits 0 and 1), console type (2 and 3) and
// timing_basis (4 and 5); its default expansion device.
extern const std::uint8_t submapper[];
extern const std::uint16_t ram[];
extern const std::uint8_t system[];
extern const std::uint8_t expansion[];  // bit 7: memory under a battery
// The mirroring of a board that does not switch it (a listed_mirroring).
extern const std::uint8_t mirroring[];
// 1 where the list marks the data a bad dump, else 0.
extern const std::uint8_t bad_dump[];
// The entries in the order of their program data's CRC-32, then their
// character data's, then the two sizes.
extern const std::uint16_t by_crc[];
// The program data's CRC-32s in the order of by_crc, as four planes of
// `count` bytes, the highest byte's first: sorted, the higher bytes
// compress well.
extern const std::uint8_t sorted_prg_crc[];
}  // namespace known_list

// Why a NES 2.0 timing is what it is: the regions a list names for the data
// (or none named), and three guesses by the NESdev wiki's convention.
enum class timing_basis : std::uint8_t {
  regions,            // the regions named, or none
  world_as_ntsc,      // "World", with no sign that the same data was sold in PAL regions
  chinese_publisher,  // Dendy: an original game of Waixing, Yancheng or Nanjing
  unlicensed,         // NTSC: an unlicensed game of no such publisher
};

// The mirroring a list gives: a header's byte 6 bits 0 and 3.
enum class listed_mirroring : std::uint8_t { not_said, horizontal, vertical, four_screen };

// A kind of data as the set holds it: its size in bytes and its CRC-32; 0
// and 0 when the set has none.
struct data_key {
  std::int64_t size = 0;
  std::uint32_t crc = 0;
  friend bool operator==(const data_key&, const data_key&) = default;
};

// A board the list gives a cartridge, and its number.
struct listed_board {
  std::string board;
  std::optional<std::uint16_t> map_no;  // none where the board decides none; up to 4095
  friend bool operator==(const listed_board&, const listed_board&) = default;
};

struct known_cartridge {
  std::string title;
  std::string board;
  std::optional<std::uint16_t> map_no;  // none where the board decides none; up to 4095
  // When the list gives the same data more than one board and their numbers
  // disagree: every one of them, in the list's order (map_no is then none).
  // Empty otherwise.
  std::vector<listed_board> boards;
  // What a NES 2.0 header says of the cartridge beyond its number.
  nes2_fields nes2;
  timing_basis timing = timing_basis::regions;
  // What a header's byte 6 says of the cartridge: its mirroring where the
  // board does not switch it, and whether it keeps memory under a battery.
  listed_mirroring mirroring = listed_mirroring::not_said;
  bool battery = false;
  // The board is one that no mapper number describes (map_no is then none).
  bool no_number = false;
  // The list marks the data a bad dump.
  bool bad_dump = false;
};

// Entry `position` of CRC-32s that a generated list keeps sorted as four
// planes of `count` bytes, the highest byte's first.
[[nodiscard]] std::uint32_t planar_crc(const std::uint8_t* planes, std::size_t count,
                                       std::size_t position);

// The position below `count` at which key_at(position) equals `wanted`, in
// a list sorted by key_at (the first such, by a binary search), or none.
template <class KeyAt, class Key>
[[nodiscard]] std::optional<std::size_t> find_sorted(std::size_t count, KeyAt key_at,
                                                     const Key& wanted) {
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (key_at(middle) < wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == count || key_at(low) != wanted) {
    return std::nullopt;
  }
  return low;
}

// The data of entry `index` (below known_list::count).
[[nodiscard]] data_key known_prg(std::size_t index);
[[nodiscard]] data_key known_chr(std::size_t index);

// The cartridge of entry `index`, as the list names it.
[[nodiscard]] known_cartridge describe(std::size_t index);

// The boards of a cartridge whose boards disagree, as the converter says
// them: "two boards, NES-DRROM (206) and NES-TR1ROM (4)", a board without a
// number followed by "(no number)". Empty when `boards` is.
[[nodiscard]] std::string board_choices(const known_cartridge& cartridge);

// The cartridge whose program data and character data both match, or
// nothing when the list has none: a binary search, some thirteen steps.
[[nodiscard]] std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr);

// The entries whose program data (with `chr` false) or character data is
// `key`, in the list's order; none for a key of no data. A pass over the
// list, for data not listed as a whole.
[[nodiscard]] std::vector<std::size_t> cartridges_with_chip(bool chr, data_key key);

}  // namespace trellim
