#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace trellim {
namespace {

std::uint32_t crc_of(const std::string& bytes) {
  crc32 crc;
  crc.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return crc.value();
}

// The CRC computed one bit at a time, straight from the definition.
std::uint32_t crc_bit_by_bit(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
    }
  }
  return ~crc;
}

TEST(crc32, gives_the_published_check_values) {
  struct row {
    std::string bytes;
    std::uint32_t crc;
  };
  const std::vector<row> rows = {
      {"", 0x00000000U},
      {"a", 0xE8B7BE43U},
      {"123456789", 0xCBF43926U},  // the standard check value
      {"The quick brown fox jumps over the lazy dog", 0x414FA339U},
      {std::string(32, '\0'), 0x190A55ADU},
      {std::string(32, '\xFF'), 0xFF6CAB0BU},
  };
  for (const row& r : rows) {
    EXPECT_EQ(crc_of(r.bytes), r.crc) << r.bytes;
  }
}

TEST(crc32, any_split_into_pieces_gives_the_same_value) {
  // Lengths around the eight-byte steps, and pieces that cut across them.
  std::string bytes;
  for (int i = 0; i < 1000; ++i) {
    bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
  }
  for (const std::size_t length : {1UL, 7UL, 8UL, 9UL, 15UL, 16UL, 17UL, 999UL, 1000UL}) {
    const std::string whole = bytes.substr(0, length);
    EXPECT_EQ(crc_of(whole), crc_bit_by_bit(whole)) << length;
    for (const std::size_t cut : {1UL, 3UL, 8UL, 13UL}) {
      if (cut >= length) {
        continue;
      }
      crc32 pieces;
      pieces.update(reinterpret_cast<const unsigned char*>(whole.data()), cut);
      pieces.update(reinterpret_cast<const unsigned char*>(whole.data()) + cut, length - cut);
      EXPECT_EQ(pieces.value(), crc_bit_by_bit(whole)) << length << " cut at " << cut;
    }
  }
}

// The CRC of two pieces laid end to end, from theirs, as zlib's
// crc32_combine gives it; lengths that cross the bits of a byte count and
// empty pieces.
TEST(crc32, combines_the_values_of_two_pieces) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) {
    bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
  }
  EXPECT_EQ(crc32_combine(crc_of("abc"), crc_of("def"), 3), crc_of("abcdef"));
  EXPECT_EQ(crc32_combine(crc_of("123"), crc_of("456789"), 6), 0xCBF43926U);
  for (const std::size_t whole : {0UL, 1UL, 9UL, 255UL, 256UL, 4096UL, 65537UL, 70000UL}) {
    for (const std::size_t cut : {0UL, 1UL, 8UL, 255UL, 32768UL}) {
      if (cut > whole) {
        continue;
      }
      const std::string a = bytes.substr(0, cut);
      const std::string b = bytes.substr(cut, whole - cut);
      EXPECT_EQ(crc32_combine(crc_of(a), crc_of(b), b.size()), crc_of(bytes.substr(0, whole)))
          << whole << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace trellim
