#include "known_dumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "crc32.h"

namespace trellim {
namespace {

// The program and character data of dump `index` as a set would hold them:
// any CRC-32 of the program data will do, and the character data's makes up
// the dump's (CRC(a + b) is CRC(a) shifted by b's length, plus CRC(b)).
std::pair<data_key, data_key> set_of(std::size_t index, std::uint32_t prg_crc) {
  const std::int64_t chr_size = dump_chr(index).size;
  if (chr_size == 0) {
    return {{dump_prg(index).size, dump_crc(index)}, {0, 0}};
  }
  const std::uint32_t chr_crc =
      dump_crc(index) ^ crc32_combine(prg_crc, 0, static_cast<std::uint64_t>(chr_size));
  return {{dump_prg(index).size, prg_crc}, {chr_size, chr_crc}};
}

// Every dump is found by its data, however the set's CRC-32s split, and no
// two dumps have the same key, so the search cannot find the wrong one.
TEST(known_dumps, every_dump_is_found_by_its_data_and_nothing_else_is) {
  ASSERT_GT(dump_list::count, 10000U);
  std::set<std::tuple<std::uint32_t, std::int64_t, std::int64_t>> keys;
  for (std::size_t i = 0; i < dump_list::count; ++i) {
    EXPECT_TRUE(keys.insert({dump_crc(i), dump_prg(i).size, dump_chr(i).size}).second) << i;
    const known_dump dump = describe_dump(i);
    EXPECT_FALSE(dump.name.empty()) << i;
    if (i > 0) {
      EXPECT_LE(describe_dump(i - 1).name, dump.name) << i;
    }
    for (const std::uint32_t prg_crc : {0U, 0x12345678U}) {
      const auto [prg, chr] = set_of(i, prg_crc);
      const std::optional<known_dump> found = find_known_dump(prg, chr);
      ASSERT_TRUE(found) << i;
      EXPECT_EQ(found->name, dump.name) << i;
      EXPECT_FALSE(find_known_dump({prg.size + 16384, prg.crc}, chr)) << i;
      EXPECT_FALSE(find_known_dump(prg, {chr.size, chr.crc ^ 1U})) << i;
    }
  }
}

// A number from the board of the game's cartridge is that board's number;
// a bad dump's good dump is another dump.
TEST(known_dumps, ties_and_good_dumps_hold) {
  std::size_t tied = 0;
  std::size_t with_good = 0;
  for (std::size_t i = 0; i < dump_list::count; ++i) {
    const known_dump dump = describe_dump(i);
    if (dump.origin) {
      ++tied;
      EXPECT_EQ(dump.map_no, dump.origin->map_no) << i;
    }
    if (dump.good) {
      ++with_good;
      EXPECT_EQ(dump.standing, dump_standing::bad) << i;
      EXPECT_NE(dump.good->crc, dump_crc(i)) << i;
    }
  }
  EXPECT_GT(tied, 1000U);
  EXPECT_GT(with_good, 1000U);
}

// The cartridge list comes first, and its answer stands: data it knows is
// either not in the list of dumps or there as its own cartridge, with its
// number.
TEST(known_dumps, data_the_cartridge_list_knows_keeps_its_answer) {
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const std::optional<known_dump> dump = find_known_dump(known_prg(i), known_chr(i));
    if (dump) {
      ASSERT_TRUE(dump->origin) << i;
      EXPECT_EQ(dump->origin->title, describe(i).title) << i;
      EXPECT_EQ(dump->map_no, describe(i).map_no) << i;
    }
  }
}

// What the standing means, in the converter's words.
TEST(known_dumps, the_standing_in_words) {
  known_dump bad;
  bad.standing = dump_standing::bad;
  EXPECT_EQ(standing_text(bad), "a known bad dump: the image may not run");
  bad.good = known_dump::good_dump{"Game (U)", 0x0000ABCDU, 40960};
  EXPECT_EQ(standing_text(bad),
            "a known bad dump: the image may not run; the list's good dump of this game is "
            "Game (U), CRC-32 0000ABCD over 40960 bytes");
  known_dump overdump;
  overdump.standing = dump_standing::overdumped;
  EXPECT_EQ(standing_text(overdump),
            "overdumped: the data is larger than the cartridge's chips; such images usually run");
  for (const dump_standing standing : {dump_standing::not_said, dump_standing::verified}) {
    known_dump dump;
    dump.standing = standing;
    EXPECT_EQ(standing_text(dump), "");
  }
}

}  // namespace
}  // namespace trellim
