#include "known_cartridges.h"

#include <cstring>

namespace trellim {

namespace {

// String `index` of a list whose every string_step-th string starts at
// `starts`.
std::string_view nth_string(const char* const* starts, std::size_t index) {
  const char* string = starts[index / known_list::string_step];
  for (std::size_t skip = index % known_list::string_step; skip > 0; --skip) {
    string += std::strlen(string) + 1;
  }
  return string;
}

}  // namespace

data_key known_prg(std::size_t index) {
  return {known_list::size_pairs[known_list::sizes[index]][0], known_list::prg_crc[index]};
}

data_key known_chr(std::size_t index) {
  return {known_list::size_pairs[known_list::sizes[index]][1], known_list::chr_crc[index]};
}

known_cartridge describe(std::size_t index) {
  known_cartridge cartridge{nth_string(known_list::titles_starts, index),
                            nth_string(known_list::boards_starts, known_list::board[index]),
                            std::nullopt};
  if (known_list::map_no[index] >= 0) {
    cartridge.map_no = static_cast<std::uint8_t>(known_list::map_no[index]);
  }
  return cartridge;
}

std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr) {
  for (std::size_t index = 0; index < known_list::count; ++index) {
    // The checksums first: they tell entries apart far sooner than sizes.
    if (known_list::prg_crc[index] == prg.crc && known_list::chr_crc[index] == chr.crc &&
        known_prg(index) == prg && known_chr(index) == chr) {
      return describe(index);
    }
  }
  return std::nullopt;
}

}  // namespace trellim
