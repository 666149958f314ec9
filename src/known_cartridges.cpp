#include "known_cartridges.h"

#include <algorithm>
#include <tuple>

namespace trellim {

namespace {

auto row_key(const known_cartridge_row& row) {
  return std::make_tuple(row.prg_crc, row.chr_crc, static_cast<std::int64_t>(row.prg_size),
                         static_cast<std::int64_t>(row.chr_size));
}

}  // namespace

known_cartridge describe(const known_cartridge_row& row) {
  known_cartridge cartridge{known_cartridge_text + row.title, known_cartridge_text + row.board,
                            std::nullopt};
  if (row.map_no >= 0) {
    cartridge.map_no = static_cast<std::uint8_t>(row.map_no);
  }
  return cartridge;
}

std::optional<known_cartridge> find_known_cartridge(data_key prg, data_key chr) {
  const auto key = std::make_tuple(prg.crc, chr.crc, prg.size, chr.size);
  const known_cartridge_row* const end = known_cartridge_rows + known_cartridge_count;
  const known_cartridge_row* const found = std::lower_bound(
      known_cartridge_rows, end, key,
      [](const known_cartridge_row& row, const auto& wanted) { return row_key(row) < wanted; });
  if (found == end || row_key(*found) != key) {
    return std::nullopt;
  }
  return describe(*found);
}

}  // namespace trellim
