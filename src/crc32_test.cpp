#include "crc32.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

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

std::string method_name(crc32_method method) {
  switch (method) {
    case crc32_method::portable:
      return "portable";
    case crc32_method::pclmul:
      return "pclmul";
    case crc32_method::vpclmul:
      return "vpclmul";
  }
  return "?";
}

std::uint32_t crc_by(crc32_method method, const unsigned char* bytes, std::size_t count) {
  return ~crc32_update_with(method, 0xFFFFFFFFU, bytes, count);
}

// Every method this machine has gives the standard check value and the
// published ones, and what the bit-by-bit definition gives over lengths
// below one fold, at each fold's edges, with odd tails, and from every
// alignment; also when fed in pieces.
TEST(crc32, every_method_gives_the_same_values) {
  const std::vector<crc32_method> methods = crc32_methods();
  ASSERT_EQ(methods.front(), crc32_method::portable);
  std::cout << "methods here:";
  for (const crc32_method method : methods) {
    std::cout << ' ' << method_name(method);
  }
  std::cout << '\n';
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    bytes += static_cast<char>((i * 167 + i / 13) & 0xFF);
  }
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t lengths[] = {0,   1,    15,   16,   17,   63,   64,   65,   127, 128,
                                 129, 143,  255,  256,  257,  271,  383,  384,  511, 512,
                                 513, 1000, 1024, 1025, 2047, 2048, 2063, 4096, 4500};
  for (const crc32_method method : methods) {
    SCOPED_TRACE(method_name(method));
    EXPECT_EQ(crc_by(method, reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926U);
    for (const std::size_t length : lengths) {
      for (const std::size_t offset : {0UL, 1UL, 7UL, 8UL, 15UL, 33UL}) {
        const std::string piece = bytes.substr(offset, length);
        const std::uint32_t expected = crc_bit_by_bit(piece);
        EXPECT_EQ(crc_by(method, at + offset, length), expected) << length << " at " << offset;
        // Two pieces, the first of them a few folds and an odd tail.
        const std::size_t cut = std::min<std::size_t>(length, 300);
        std::uint32_t state = crc32_update_with(method, 0xFFFFFFFFU, at + offset, cut);
        state = crc32_update_with(method, state, at + offset + cut, length - cut);
        EXPECT_EQ(~state, expected) << length << " at " << offset << " cut at " << cut;
      }
    }
  }
}

// A buffer whose last byte is the last of a page, with no page after it:
// a method that read past the end would fault here.
TEST(crc32, no_method_reads_past_the_end) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  const auto size = static_cast<std::size_t>(page);
  // An anonymous mapping takes no file: -1 is what it asks for.
  void* const pages =
      // cppcheck-suppress invalidFunctionArg
      mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // cppcheck-suppress memleak ; a test that fails here ends with its process
  ASSERT_NE(pages, MAP_FAILED);
  auto* const first = static_cast<unsigned char*>(pages);
  ASSERT_EQ(mprotect(first + size, size, PROT_NONE), 0);
  for (std::size_t i = 0; i < size; ++i) {
    first[i] = static_cast<unsigned char>(i * 31 + 7);
  }
  for (const crc32_method method : crc32_methods()) {
    SCOPED_TRACE(method_name(method));
    for (const std::size_t length : {1UL, 15UL, 16UL, 129UL, 255UL, 256UL, 300UL, size}) {
      const unsigned char* const start = first + size - length;
      EXPECT_EQ(crc_by(method, start, length),
                crc_bit_by_bit(std::string(reinterpret_cast<const char*>(start), length)))
          << length;
    }
  }
  ASSERT_EQ(munmap(pages, 2 * size), 0);
}

}  // namespace
}  // namespace trellim
