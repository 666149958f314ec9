// CRC-32 on x86-64 by folding with carry-less multiplication, after Intel's
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction"
// (Gopal et al., 2009), in the bit-reflected form that the zlib polynomial
// uses. The data is cut into 16-byte blocks held in lanes; each step
// multiplies a lane's two 64-bit halves by x^(D+32) and x^(D-32) modulo the
// polynomial (D: the distance in bits to the block it is added to) and adds
// the next block. At the end the lanes are folded into one and Barrett's
// reduction turns its 128 bits into the 32 of the CRC. Each constant below
// is x^n modulo the polynomial, bit-reflected and shifted left by one, as
// the reflected multiplication needs; tools/crc32_constants.py prints them.
//
// Two paths: one with 128-bit registers (PCLMULQDQ, written with AVX so that
// a load and an operation are one instruction) and one with 512-bit
// registers (VPCLMULQDQ with AVX-512). Each function carries the target of
// its instructions, so this file builds without special flags and nothing
// here runs unless crc32.cpp found the CPU's features.
#include "crc32_x86.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace trellim::x86 {

namespace {

// The constants of a fold by D bits: x^(D+32) for the low half, x^(D-32)
// for the high half.
constexpr std::uint64_t fold_128_low = 0x1751997D0, fold_128_high = 0xCCAA009E;
constexpr std::uint64_t fold_256_low = 0x0F1DA05AA, fold_256_high = 0x15A546366;
constexpr std::uint64_t fold_384_low = 0x03DB1ECDC, fold_384_high = 0x174359406;
constexpr std::uint64_t fold_512_low = 0x154442BD4, fold_512_high = 0x1C6E41596;
constexpr std::uint64_t fold_1024_low = 0x1E88EF372, fold_1024_high = 0x14A7FE880;
constexpr std::uint64_t fold_2048_low = 0x11542778A, fold_2048_high = 0x1322D1430;
// The last steps: x^64, then the polynomial itself (with x^32) and
// floor(x^64 / P), both reflected, for Barrett's reduction.
constexpr std::uint64_t x_to_the_64 = 0x163CD6124;
constexpr std::uint64_t polynomial = 0x1DB710641, barrett_mu = 0x1F7011641;

#define TRELLIM_PCLMUL __attribute__((target("pclmul,avx")))
#define TRELLIM_VPCLMUL \
  __attribute__((target("pclmul,avx,avx2,avx512f,avx512vl,avx512bw,vpclmulqdq")))

TRELLIM_PCLMUL inline __m128i load(const unsigned char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// `lane` carried over D bits by the constants `fold` and added to `next`.
TRELLIM_PCLMUL inline __m128i fold(__m128i lane, __m128i fold, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, fold, 0x00), next),
                       _mm_clmulepi64_si128(lane, fold, 0x11));
}

// The CRC register after the 128-bit `lane` and then `count` bytes (a
// multiple of 16) at `bytes`: the lane folded on block by block, then
// reduced to 32 bits.
TRELLIM_PCLMUL std::uint32_t finish(__m128i lane, const unsigned char* bytes, std::size_t count) {
  const __m128i by_128 = _mm_set_epi64x(fold_128_high, fold_128_low);
  for (; count >= 16; bytes += 16, count -= 16) {
    lane = fold(lane, by_128, load(bytes));
  }
  // 128 bits to 96: the low half carried over 64 bits into the high half.
  const __m128i low_32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i value = _mm_xor_si128(_mm_srli_si128(lane, 8), _mm_clmulepi64_si128(lane, by_128, 0x10));
  // 96 bits to 64: the low 32 carried over 32 more bits.
  value = _mm_xor_si128(
      _mm_srli_si128(value, 4),
      _mm_clmulepi64_si128(_mm_and_si128(value, low_32), _mm_set_epi64x(0, x_to_the_64), 0x00));
  // Barrett: the quotient by the polynomial from mu, and the remainder.
  const __m128i barrett = _mm_set_epi64x(barrett_mu, polynomial);
  __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(value, low_32), barrett, 0x10);
  quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low_32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(value, quotient), 1));
}

TRELLIM_VPCLMUL inline __m512i load_512(const unsigned char* bytes) {
  return _mm512_loadu_si512(bytes);
}

// Four 128-bit lanes at once as fold() does one; a three-way XOR adds both
// products and the next block in one instruction.
TRELLIM_VPCLMUL inline __m512i fold_512(__m512i lanes, __m512i fold, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lanes, fold, 0x00),
                                   _mm512_clmulepi64_epi128(lanes, fold, 0x11), next, 0x96);
}

}  // namespace

TRELLIM_PCLMUL std::uint32_t fold_pclmul(std::uint32_t state, const unsigned char* bytes,
                                         std::size_t count) {
  // Eight lanes of 16 bytes, each folded over the 1024 bits of all eight.
  __m128i lanes[8];
  for (std::size_t i = 0; i < 8; ++i) {
    lanes[i] = load(bytes + 16 * i);
  }
  lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(state)));
  bytes += 128;
  count -= 128;
  const __m128i by_1024 = _mm_set_epi64x(fold_1024_high, fold_1024_low);
  // Four steps a turn of the loop: each step is four instructions for 16
  // bytes (two products, an XOR of them and one with the next block), so
  // the loop's own count and jump add little.
  for (const unsigned char* const end = bytes + (count & ~static_cast<std::size_t>(511));
       bytes != end; bytes += 512) {
    for (std::size_t step = 0; step < 4; ++step) {
      for (std::size_t i = 0; i < 8; ++i) {
        lanes[i] = fold(lanes[i], by_1024, load(bytes + 128 * step + 16 * i));
      }
    }
  }
  count &= 511;
  for (; count >= 128; bytes += 128, count -= 128) {
    for (std::size_t i = 0; i < 8; ++i) {
      lanes[i] = fold(lanes[i], by_1024, load(bytes + 16 * i));
    }
  }
  const __m128i by_128 = _mm_set_epi64x(fold_128_high, fold_128_low);
  __m128i lane = lanes[0];
  for (std::size_t i = 1; i < 8; ++i) {
    lane = fold(lane, by_128, lanes[i]);
  }
  return finish(lane, bytes, count);
}

TRELLIM_VPCLMUL std::uint32_t fold_vpclmul(std::uint32_t state, const unsigned char* bytes,
                                           std::size_t count) {
  // Four lanes of 64 bytes, each folded over the 2048 bits of all four.
  __m512i lanes[4] = {load_512(bytes), load_512(bytes + 64), load_512(bytes + 128),
                      load_512(bytes + 192)};
  lanes[0] = _mm512_xor_si512(lanes[0],
                              _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
  bytes += 256;
  count -= 256;
  const __m512i by_2048 =
      _mm512_set_epi64(fold_2048_high, fold_2048_low, fold_2048_high, fold_2048_low, fold_2048_high,
                       fold_2048_low, fold_2048_high, fold_2048_low);
  for (; count >= 256; bytes += 256, count -= 256) {
    for (std::size_t i = 0; i < 4; ++i) {
      lanes[i] = fold_512(lanes[i], by_2048, load_512(bytes + 64 * i));
    }
  }
  // The four 512-bit lanes into one, over 512 bits each time.
  const __m512i by_512 = _mm512_set_epi64(fold_512_high, fold_512_low, fold_512_high, fold_512_low,
                                          fold_512_high, fold_512_low, fold_512_high, fold_512_low);
  __m512i wide = fold_512(lanes[0], by_512, lanes[1]);
  wide = fold_512(wide, by_512, lanes[2]);
  wide = fold_512(wide, by_512, lanes[3]);
  // Its four 128-bit parts into one: each carried over the parts after it.
  const __m512i by_rest = _mm512_set_epi64(0, 0, fold_128_high, fold_128_low, fold_256_high,
                                           fold_256_low, fold_384_high, fold_384_low);
  const __m512i carried = _mm512_xor_si512(_mm512_clmulepi64_epi128(wide, by_rest, 0x00),
                                           _mm512_clmulepi64_epi128(wide, by_rest, 0x11));
  // Through memory, which takes the parts out in as few instructions as any
  // extraction and leaves nothing undefined for the compiler to warn of.
  alignas(64) __m128i parts[2][4];
  _mm512_store_si512(parts[0], wide);
  _mm512_store_si512(parts[1], carried);
  __m128i lane = _mm_ternarylogic_epi64(parts[0][3], parts[1][0], parts[1][1], 0x96);
  lane = _mm_xor_si128(lane, parts[1][2]);
  return finish(lane, bytes, count);
}

}  // namespace trellim::x86

#endif
