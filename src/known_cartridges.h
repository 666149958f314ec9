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
#include <string_view>

namespace trellim {

// The generated list: one array per field, each of `count` entries, in the
// order of the key (program-data CRC-32, character-data CRC-32, then the
// sizes), no key twice. Titles and board names are indexes into `strings`;
// map_no is -1 where the list gives no number.
namespace known_list {
extern const std::size_t count;
extern const char* const strings[];
extern const std::uint32_t prg_crc[];
extern const std::uint32_t chr_crc[];
extern const std::uint32_t prg_size[];
extern const std::uint32_t chr_size[];
extern const std::uint16_t title[];
extern const std::uint16_t board[];
extern const std::int16_t map_no[];
}  // namespace known_list

// One entry of the list, its fields together.
struct known_cartridge_row {
  std::uint32_t prg_crc;
  std::uint32_t chr_crc;
  std::uint32_t prg_size;
  std::uint32_t chr_size;
  std::uint16_t title;
  std::uint16_t board;
  std::int16_t map_no;
};

// Entry `index` (below known_list::count) of the list.
[[nodiscard]] known_cartridge_row known_row(std::size_t index);

// A kind of data as the set holds it: its size in bytes and its CRC-32; 0
// and 0 when the set has none.
struct data_key {
  std::int64_t size = 0;
  std::uint32_t crc = 0;
};

struct known_cartridge {
  std::string_view title;
  std::string_view board;
  std::optional<std::uint8_t> map_no;  // none where the board decides none
};

// The cartridge of `row`, as the list names it.
[[nodiscard]] known_cartridge describe(const known_cartridge_row& row);

// The cartridge whose program data and character data both match, or
// nothing when the list has none.
[[nodiscard]] std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr);

}  // namespace trellim
