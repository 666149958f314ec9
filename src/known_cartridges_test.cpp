#include "known_cartridges.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace trellim {
namespace {

auto key_of(std::size_t index) {
  return std::make_tuple(known_prg(index).crc, known_chr(index).crc, known_prg(index).size,
                         known_chr(index).size);
}

// The lookup takes the first entry whose data matches, so no two entries may
// have the same; every string must be found where the lists say.
TEST(known_cartridges, every_key_is_there_once_and_every_entry_is_named) {
  ASSERT_GT(known_list::count, 4000U);
  std::set<decltype(key_of(0))> keys;
  for (std::size_t i = 0; i < known_list::count; ++i) {
    EXPECT_TRUE(keys.insert(key_of(i)).second) << i;
    const known_cartridge cartridge = describe(i);
    EXPECT_FALSE(cartridge.title.empty()) << i;
    EXPECT_FALSE(cartridge.board.empty()) << i;
    EXPECT_GT(known_prg(i).size, 0) << i;
    // Titles are in order, so the string walk reached the right one.
    if (i > 0) {
      EXPECT_LE(describe(i - 1).title, cartridge.title) << i;
    }
  }
}

TEST(known_cartridges, finds_an_entry_by_both_kinds_of_data_and_nothing_else) {
  // Every tenth entry is found by its own data, and found as itself.
  for (std::size_t i = 0; i < known_list::count; i += 10) {
    const data_key prg = known_prg(i);
    const data_key chr = known_chr(i);
    const std::optional<known_cartridge> found = find_known_cartridge(prg, chr);
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->title, describe(i).title) << i;
    EXPECT_EQ(found->board, describe(i).board) << i;
    EXPECT_EQ(found->map_no, describe(i).map_no) << i;
    // Any one of the four different, and the set is not the same cartridge.
    EXPECT_FALSE(find_known_cartridge({prg.size + 1, prg.crc}, chr)) << i;
    EXPECT_FALSE(find_known_cartridge({prg.size, prg.crc ^ 1U}, chr)) << i;
    EXPECT_FALSE(find_known_cartridge(prg, {chr.size + 8192, chr.crc})) << i;
    EXPECT_FALSE(find_known_cartridge(prg, {chr.size, chr.crc ^ 0x80000000U})) << i;
  }
  EXPECT_FALSE(find_known_cartridge({0, 0}, {0, 0}));
}

TEST(known_cartridges, some_entries_have_no_number) {
  std::size_t without = 0;
  for (std::size_t i = 0; i < known_list::count; ++i) {
    if (!describe(i).map_no) {
      ++without;
      const std::optional<known_cartridge> found = find_known_cartridge(known_prg(i), known_chr(i));
      ASSERT_TRUE(found);
      EXPECT_FALSE(found->map_no);
    }
  }
  EXPECT_GT(without, 0U);
}

// The same data on boards with different numbers: the entry has no number of
// its own, and its boards are named with theirs.
TEST(known_cartridges, boards_that_disagree_are_all_named) {
  std::size_t disagreeing = 0;
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const known_cartridge cartridge = describe(i);
    if (!cartridge.boards.empty()) {
      ++disagreeing;
      EXPECT_FALSE(cartridge.map_no) << i;
      EXPECT_GE(cartridge.boards.size(), 2U) << i;
    }
  }
  EXPECT_GT(disagreeing, 0U);
  struct row {
    std::vector<listed_board> boards;
    const char* expected;
  };
  const row rows[] = {
      {{}, ""},
      {{{"NES-DRROM", 206}, {"NES-TR1ROM", 4}}, "two boards, NES-DRROM (206) and NES-TR1ROM (4)"},
      // A board without a number, and more than two.
      {{{"A", 1}, {"B", std::nullopt}, {"C", 0}}, "three boards, A (1), B (no number) and C (0)"},
  };
  for (const row& r : rows) {
    known_cartridge cartridge;
    cartridge.boards = r.boards;
    EXPECT_EQ(board_choices(cartridge), r.expected);
  }
}

}  // namespace
}  // namespace trellim
