// CRC-32 as zlib, PNG and ZIP compute it: the reflected polynomial
// 0xEDB88320, starting from all ones and inverted at the end. The check value
// of the nine bytes "123456789" is 0xCBF43926.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trellim {

// A running CRC-32 over bytes fed in any number of pieces.
class crc32 {
 public:
  // Adds `count` bytes. Sixteen bytes take one step through sixteen tables
  // ("slicing by 16"), under three instructions a byte.
  void update(const unsigned char* bytes, std::size_t count);
  // The CRC-32 of every byte added so far (0 for none).
  [[nodiscard]] std::uint32_t value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFU;
};

// The CRC-32 of bytes A followed by bytes B, from `first` (the CRC-32 of A),
// `second` (that of B) and the length of B, without the bytes themselves:
// about a hundred steps, whatever the length.
[[nodiscard]] std::uint32_t crc32_combine(std::uint32_t first, std::uint32_t second,
                                          std::uint64_t second_length);

}  // namespace trellim
