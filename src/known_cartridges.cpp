/*
 * Looks up program and character data by size and CRC-32 in the generated arrays and unpacks a
 * matching entry into a known_cartridge. Two numberings meet here: an entry's index, in title
 * order, and its position in by_crc, which sorted_prg_crc shares. The searches find a position and
 * turn it into an index through by_crc, while known_prg goes the other way by a scan. describe
 * decodes the bit fields of one index, and board_choices puts the boards it collected into words.
 */
#include "known_cartridges.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

namespace trellim {

namespace {

// A number as the list holds it: -1 for none.
std::optional<std::uint16_t> mapper_number(std::int16_t listed) {
  // Both -1 and -2 end here as no number; describe tells them apart through no_number.
  if (listed < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(listed);
}

}  // namespace

std::uint32_t planar_crc(const std::uint8_t* planes, std::size_t count, std::size_t position) {
  // With a count of 4, position 1 reads bytes 1, 5, 9 and 13; 12, 34, 56 and 78 there (hex) give
  // 0x12345678. The bytes are widened first so that a high byte of 0x80 or more is not shifted
  // into an int's sign bit.
  return std::uint32_t{planes[position]} << 24 | std::uint32_t{planes[count + position]} << 16 |
         std::uint32_t{planes[2 * count + position]} << 8 | planes[3 * count + position];
}

data_key known_prg(std::size_t index) {
  // The list keeps the program data's CRC-32s in by_crc's order only; this
  // is asked for a good dump that a bad one names, not in a search.
  const std::uint16_t* const begin = known_list::by_crc;
  // `index` must be below the count: one not found would give the position `count`, past the end
  // of the last plane.
  const std::uint16_t* const found = std::find(begin, begin + known_list::count, index);
  return {known_list::size_pairs[known_list::sizes[index]][0],
          planar_crc(known_list::sorted_prg_crc, known_list::count,
                     static_cast<std::size_t>(found - begin))};
}

data_key known_chr(std::size_t index) {
  return {known_list::size_pairs[known_list::sizes[index]][1], known_list::chr_crc[index]};
}

known_cartridge describe(std::size_t index) {
  known_cartridge cartridge{listed_string(known_list::titles, index),
                            listed_string(known_list::boards, known_list::board[index]),
                            mapper_number(known_list::map_no[index]),
                            {},
                            {}};
  const std::uint16_t ram = known_list::ram[index];
  const std::uint8_t system = known_list::system[index];
  // A RAM word of 0x0790 gives the shift counts 0, 9, 7 and 0, lowest four bits first.
  cartridge.nes2 = {known_list::submapper[index],
                    static_cast<std::uint8_t>(ram & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 4) & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 8) & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 12) & 0x0FU),
                    static_cast<std::uint8_t>(system & 0x03U),
                    static_cast<std::uint8_t>((system >> 2) & 0x03U),
                    static_cast<std::uint8_t>(known_list::expansion[index] & 0x7FU)};
  // The expansion byte holds two things: 0x81 is device 1 with a battery.
  cartridge.battery = (known_list::expansion[index] & 0x80U) != 0;
  cartridge.mirroring = static_cast<listed_mirroring>(known_list::mirroring[index] & 0x03U);
  cartridge.timing = static_cast<timing_basis>((system >> 4) & 0x03U);
  cartridge.no_number = known_list::map_no[index] == -2;
  cartridge.bad_dump = known_list::bad_dump[index] != 0;
  // Rows are taken in table order, which keeps the list's order of boards; most of the work is
  // wasted on other entries, but the closing row of -1s is not reached.
  for (std::size_t row = 0; row < known_list::alternative_count; ++row) {
    const std::int16_t* alternative = known_list::alternatives[row];
    if (static_cast<std::size_t>(alternative[0]) == index) {
      cartridge.boards.push_back(
          {listed_string(known_list::boards, static_cast<std::size_t>(alternative[1])),
           mapper_number(alternative[2])});
    }
  }
  return cartridge;
}

std::string board_choices(const known_cartridge& cartridge) {
  static constexpr const char* counts[] = {"",     "one", "two",   "three", "four",
                                           "five", "six", "seven", "eight", "nine"};
  const std::size_t count = cartridge.boards.size();
  if (count == 0) {
    return {};
  }
  std::string text = count < std::size(counts) ? counts[count] : std::to_string(count);
  text += " boards, ";
  for (std::size_t i = 0; i < count; ++i) {
    const listed_board& listed = cartridge.boards[i];
    if (i > 0) {
      // Three boards read "A, B and C": only the last is joined by "and".
      text += i + 1 == count ? " and " : ", ";
    }
    text += listed.board;
    text += listed.map_no ? " (" + std::to_string(*listed.map_no) + ")" : " (no number)";
  }
  return text;
}

std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr) {
  // The order of by_crc, by position in it.
  const auto key_at = [](std::size_t position) {
    const std::size_t index = known_list::by_crc[position];
    const std::uint32_t* const sizes = known_list::size_pairs[known_list::sizes[index]];
    // The fields must stand in the order by_crc is sorted by, or the binary search goes astray.
    // The sizes are widened to match data_key's signed ones.
    return std::tuple(planar_crc(known_list::sorted_prg_crc, known_list::count, position),
                      known_list::chr_crc[index], std::int64_t{sizes[0]}, std::int64_t{sizes[1]});
  };
  const std::optional<std::size_t> position =
      find_sorted(known_list::count, key_at, std::tuple(prg.crc, chr.crc, prg.size, chr.size));
  if (!position) {
    return std::nullopt;
  }
  return describe(known_list::by_crc[*position]);
}

std::vector<std::size_t> cartridges_with_chip(bool chr, data_key key) {
  std::vector<std::size_t> found;
  if (key.size == 0) {
    return found;
  }
  if (chr) {
    for (std::size_t index = 0; index < known_list::count; ++index) {
      // Character CRC-32s are in no order of their own, so every entry is compared.
      if (known_chr(index) == key) {
        found.push_back(index);
      }
    }
    return found;
  }
  // The program data's CRC-32s are sorted: the first of them, then the
  // rest that follow it.
  const auto crc_at = [](std::size_t position) {
    return planar_crc(known_list::sorted_prg_crc, known_list::count, position);
  };
  // The CRC-32 is the leading part of by_crc's order, so equal ones form one run, and find_sorted
  // gives its start. With no match the loop starts at `count` and does nothing.
  const std::optional<std::size_t> first = find_sorted(known_list::count, crc_at, key.crc);
  for (std::size_t position = first.value_or(known_list::count);
       position < known_list::count && crc_at(position) == key.crc; ++position) {
    const std::size_t index = known_list::by_crc[position];
    // A different size skips the entry but does not end the run, since equal CRC-32s may come with
    // other sizes.
    if (known_list::size_pairs[known_list::sizes[index]][0] == key.size) {
      found.push_back(index);
    }
  }
  // The run is ordered by character CRC-32, so the indices are sorted back into the list's order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace trellim
