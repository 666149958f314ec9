#include "known_cartridges.h"

#include <gtest/gtest.h>

#include <tuple>

namespace trellim {
namespace {

auto key_of(const known_cartridge_row& row) {
  return std::make_tuple(row.prg_crc, row.chr_crc, row.prg_size, row.chr_size);
}

// The lookup halves the list, which must therefore be sorted and hold each
// key once; every text offset must lie inside the text.
TEST(known_cartridges, the_list_is_sorted_and_every_key_is_there_once) {
  ASSERT_GT(known_list::count, 4000U);
  for (std::size_t i = 1; i < known_list::count; ++i) {
    EXPECT_LT(key_of(known_row(i - 1)), key_of(known_row(i))) << i;
  }
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const known_cartridge cartridge = describe(known_row(i));
    EXPECT_FALSE(cartridge.title.empty()) << i;
    EXPECT_FALSE(cartridge.board.empty()) << i;
    EXPECT_GE(known_row(i).map_no, -1);
    EXPECT_LE(known_row(i).map_no, 255);
  }
}

TEST(known_cartridges, finds_a_row_by_both_kinds_of_data_and_nothing_else) {
  // Every tenth row is found by its own key, and found as itself.
  for (std::size_t i = 0; i < known_list::count; i += 10) {
    const known_cartridge_row row = known_row(i);
    const data_key prg{row.prg_size, row.prg_crc};
    const data_key chr{row.chr_size, row.chr_crc};
    const std::optional<known_cartridge> found = find_known_cartridge(prg, chr);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->title, describe(row).title) << i;
    EXPECT_EQ(found->map_no, describe(row).map_no) << i;
    // Any one of the four different, and the set is not the same cartridge.
    EXPECT_FALSE(find_known_cartridge({prg.size + 1, prg.crc}, chr)) << i;
    EXPECT_FALSE(find_known_cartridge({prg.size, prg.crc ^ 1U}, chr)) << i;
    EXPECT_FALSE(find_known_cartridge(prg, {chr.size + 8192, chr.crc})) << i;
    EXPECT_FALSE(find_known_cartridge(prg, {chr.size, chr.crc ^ 0x80000000U})) << i;
  }
  EXPECT_FALSE(find_known_cartridge({0, 0}, {0, 0}));
}

TEST(known_cartridges, some_rows_have_no_number) {
  std::size_t without = 0;
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const known_cartridge_row row = known_row(i);
    if (row.map_no < 0) {
      ++without;
      const std::optional<known_cartridge> found =
          find_known_cartridge({row.prg_size, row.prg_crc}, {row.chr_size, row.chr_crc});
      ASSERT_TRUE(found);
      EXPECT_FALSE(found->map_no);
    }
  }
  EXPECT_GT(without, 0U);
}

}  // namespace
}  // namespace trellim
