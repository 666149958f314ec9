// CRC-32 on x86-64 with carry-less multiplication (crc32_x86.cpp). Only
// crc32.cpp calls these, and only on a CPU whose features it has checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trellim::x86 {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline constexpr bool built = true;
#else
inline constexpr bool built = false;
#endif

// The CRC register after `count` bytes at `bytes`, from the register
// `state`. `count` is a multiple of 16: at least 128 for fold_pclmul
// (PCLMULQDQ and AVX), at least 256 for fold_vpclmul (VPCLMULQDQ and
// AVX-512 F, VL and BW).
std::uint32_t fold_pclmul(std::uint32_t state, const unsigned char* bytes, std::size_t count);
std::uint32_t fold_vpclmul(std::uint32_t state, const unsigned char* bytes, std::size_t count);

}  // namespace trellim::x86
