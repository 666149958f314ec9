#include "known_cartridges.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

namespace trellim {

namespace {

// A number as the list holds it: -1 for none.
std::optional<std::uint16_t> mapper_number(std::int16_t listed) {
  if (listed < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(listed);
}

}  // namespace

std::string listed_string(const char* const* starts, std::size_t index) {
  const char* at = starts[index / known_list::string_step];
  std::string text = at;
  at += text.size() + 1;
  for (std::size_t step = index % known_list::string_step; step > 0; --step) {
    const auto shared = static_cast<unsigned char>(*at++);
    const std::string_view rest = at;
    text.resize(shared);
    text += rest;
    at += rest.size() + 1;
  }
  return text;
}

data_key known_prg(std::size_t index) {
  return {known_list::size_pairs[known_list::sizes[index]][0], known_list::prg_crc[index]};
}

data_key known_chr(std::size_t index) {
  return {known_list::size_pairs[known_list::sizes[index]][1], known_list::chr_crc[index]};
}

known_cartridge describe(std::size_t index) {
  known_cartridge cartridge{listed_string(known_list::titles_starts, index),
                            listed_string(known_list::boards_starts, known_list::board[index]),
                            mapper_number(known_list::map_no[index]),
                            {},
                            {}};
  const std::uint16_t ram = known_list::ram[index];
  const std::uint8_t system = known_list::system[index];
  cartridge.nes2 = {known_list::submapper[index],
                    static_cast<std::uint8_t>(ram & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 4) & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 8) & 0x0FU),
                    static_cast<std::uint8_t>((ram >> 12) & 0x0FU),
                    static_cast<std::uint8_t>(system & 0x03U),
                    static_cast<std::uint8_t>((system >> 2) & 0x03U),
                    static_cast<std::uint8_t>(known_list::expansion[index] & 0x7FU)};
  cartridge.battery = (known_list::expansion[index] & 0x80U) != 0;
  cartridge.mirroring = static_cast<listed_mirroring>(known_list::mirroring[index] & 0x03U);
  cartridge.timing = static_cast<timing_basis>((system >> 4) & 0x03U);
  cartridge.no_number = known_list::map_no[index] == -2;
  cartridge.bad_dump = known_list::bad_dump[index] != 0;
  for (std::size_t row = 0; row < known_list::alternative_count; ++row) {
    const std::int16_t* alternative = known_list::alternatives[row];
    if (static_cast<std::size_t>(alternative[0]) == index) {
      cartridge.boards.push_back(
          {listed_string(known_list::boards_starts, static_cast<std::size_t>(alternative[1])),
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
      text += i + 1 == count ? " and " : ", ";
    }
    text += listed.board;
    text += listed.map_no ? " (" + std::to_string(*listed.map_no) + ")" : " (no number)";
  }
  return text;
}

std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr) {
  // The order of by_crc.
  const auto key_of = [](std::size_t index) {
    return std::tuple(known_list::prg_crc[index], known_list::chr_crc[index], known_prg(index).size,
                      known_chr(index).size);
  };
  const auto wanted = std::tuple(prg.crc, chr.crc, prg.size, chr.size);
  const std::uint16_t* const begin = known_list::by_crc;
  const std::uint16_t* const end = begin + known_list::count;
  const std::uint16_t* const found = std::lower_bound(
      begin, end, wanted,
      [&key_of](std::uint16_t index, const auto& key) { return key_of(index) < key; });
  if (found == end || key_of(*found) != wanted) {
    return std::nullopt;
  }
  return describe(*found);
}

}  // namespace trellim
