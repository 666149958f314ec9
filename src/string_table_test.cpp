#include "string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace trellim {
namespace {

// A table of two groups, made by hand as the generator makes one: byte 0x80
// stands for "ab", 0x81 for 0x80 and "c" ("abc"), 0x82 for two 0x81s
// ("abcabc"); 0xE3 and 0x83 are no codes and stand for themselves, as the
// bytes of UTF-8 do. After the first two, each string of the first group is the one
// before it and an "n".
struct hand_made_table {
  std::string rests;
  std::vector<const char*> starts;
  std::vector<std::uint8_t> shared;
  unsigned char pairs[256][2] = {};
  string_table table{};

  hand_made_table() {
    pairs[0x80][0] = 'a';
    pairs[0x80][1] = 'b';
    pairs[0x81][0] = 0x80;
    pairs[0x81][1] = 'c';
    pairs[0x82][0] = 0x81;
    pairs[0x82][1] = 0x81;
    std::vector<std::size_t> offsets;
    const auto add = [&](const std::string& rest, std::uint8_t count) {
      if (shared.size() % string_table::string_step == 0) {
        offsets.push_back(rests.size());
      }
      rests += rest;
      rests += '\0';
      shared.push_back(count);
    };
    add("x\x82", 0);  // "xabcabc"
    add("\x80", 4);   // "xabc" + "ab"
    for (std::size_t i = 2; i < string_table::string_step; ++i) {
      add("n", static_cast<std::uint8_t>(4 + i));
    }
    add("\xE3\x83\x80", 0);  // the second group: two bytes of UTF-8, then a code
    add("z", 2);
    std::transform(offsets.begin(), offsets.end(), std::back_inserter(starts),
                   [this](std::size_t offset) { return rests.data() + offset; });
    table = {starts.data(), shared.data(), pairs};
  }
};

TEST(string_table, each_string_comes_back_whole) {
  const hand_made_table made;
  const std::size_t step = string_table::string_step;
  struct row {
    const char* what;
    std::size_t index;
    std::string expected;
  };
  const row rows[] = {
      {"a string with a pointer, its codes nested", 0, "xabcabc"},
      {"the next: what it shares, then its rest", 1, "xabcab"},
      {"the one after", 2, "xabcabn"},
      {"the last of the group, walked to", step - 1, "xabcab" + std::string(step - 2, 'n')},
      {"the next group's first, bytes that are no code kept", step,
       "\xE3\x83"
       "ab"},
      {"after it", step + 1, "\xE3\x83z"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(listed_string(made.table, r.index), r.expected) << r.what;
  }
}

}  // namespace
}  // namespace trellim
