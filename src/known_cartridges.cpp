#include "known_cartridges.h"

#include <tuple>

namespace trellim {

namespace {

auto key_of(std::size_t index) {
  return std::make_tuple(known_list::prg_crc[index], known_list::chr_crc[index],
                         static_cast<std::int64_t>(known_list::prg_size[index]),
                         static_cast<std::int64_t>(known_list::chr_size[index]));
}

}  // namespace

known_cartridge_row known_row(std::size_t index) {
  return {known_list::prg_crc[index],  known_list::chr_crc[index], known_list::prg_size[index],
          known_list::chr_size[index], known_list::title[index],   known_list::board[index],
          known_list::map_no[index]};
}

known_cartridge describe(const known_cartridge_row& row) {
  known_cartridge cartridge{known_list::strings[row.title], known_list::strings[row.board],
                            std::nullopt};
  if (row.map_no >= 0) {
    cartridge.map_no = static_cast<std::uint8_t>(row.map_no);
  }
  return cartridge;
}

std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr) {
  const auto wanted = std::make_tuple(prg.crc, chr.crc, prg.size, chr.size);
  // The first entry whose key is not below the one wanted.
  std::size_t low = 0;
  std::size_t high = known_list::count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (key_of(middle) < wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == known_list::count || key_of(low) != wanted) {
    return std::nullopt;
  }
  return describe(known_row(low));
}

}  // namespace trellim
