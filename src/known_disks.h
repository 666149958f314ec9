// The list of disks: the Famicom Disk System disks in the list that Debian's
// mame-data package installs (famicom_flop.xml, licence CC0-1.0), each keyed
// by the CRC-32 and size of its image without a header, its sides of 65,500
// bytes one after the other, with its title, serial and whether the list
// calls the dump bad. tools/make_known_cartridges.py writes the list itself,
// known_disks_list.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "string_table.h"

namespace trellim {

// The generated list: `count` images sorted by title, one array per field.
namespace disk_list {
extern const std::size_t count;
extern const string_table titles;
extern const string_table serials;  // empty where the list gives none
extern const std::uint32_t crc[];
extern const std::uint8_t sides[];  // bits 0 to 2: the number of sides; 8: a bad dump
}  // namespace disk_list

struct known_disk {
  std::string title;
  std::string serial;  // may be empty
  std::size_t sides = 0;
  bool bad_dump = false;
};

// Image `index` (below disk_list::count) as the list names it.
[[nodiscard]] known_disk describe_disk(std::size_t index);

// The disk whose image of `sides` sides has the CRC-32 `crc`, or nothing.
[[nodiscard]] std::optional<known_disk> find_known_disk(std::uint32_t crc, std::size_t sides);

// The disks whose serial names the three-letter game code of block 1
// (FMC-ZEL for ZEL; a serial may name two disks, "FMC-TT1, FMC-TT2"), one
// each by title, in the list's order.
[[nodiscard]] std::vector<known_disk> disks_with_game_code(std::string_view game_code);

}  // namespace trellim
