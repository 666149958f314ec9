// CRC-32 as zlib, PNG and ZIP compute it: the reflected polynomial
// 0xEDB88320, starting from all ones and inverted at the end. The check value
// of the nine bytes "123456789" is 0xCBF43926.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trellim {

// A running CRC-32 over bytes fed in any number of pieces.
class crc32 {
 public:
  // Adds `count` bytes, by the fastest method this machine has (see
  // crc32_method), chosen once.
  void update(const unsigned char* bytes, std::size_t count);
  // The CRC-32 of every byte added so far (0 for none).
  [[nodiscard]] std::uint32_t value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFU;
};

// The ways this build can take a CRC-32, all with the same results.
enum class crc32_method {
  // Sixteen bytes a step through sixteen tables ("slicing by 16"), about
  // 2.5 instructions a byte; on every CPU, and in the page.
  portable,
  // x86-64 with PCLMULQDQ and AVX: 128 bytes a step folded by carry-less
  // multiplication, about a quarter of an instruction a byte.
  pclmul,
  // x86-64 with VPCLMULQDQ and AVX-512: 256 bytes a step in 512-bit
  // registers.
  vpclmul,
};

// The methods this machine can run, slowest first; update() takes the last.
[[nodiscard]] std::vector<crc32_method> crc32_methods();

// The CRC register (all ones at the start, inverted for the CRC-32) after
// `count` bytes from `state`, by `method`, which must be one of
// crc32_methods(). For the tests and the benchmark; the converter calls
// update().
[[nodiscard]] std::uint32_t crc32_update_with(crc32_method method, std::uint32_t state,
                                              const unsigned char* bytes, std::size_t count);

// The CRC-32 of bytes A followed by bytes B, from `first` (the CRC-32 of A),
// `second` (that of B) and the length of B, without the bytes themselves:
// about a hundred steps, whatever the length.
[[nodiscard]] std::uint32_t crc32_combine(std::uint32_t first, std::uint32_t second,
                                          std::uint64_t second_length);

}  // namespace trellim
