#include "crc32.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "crc32_x86.h"

namespace trellim {

namespace {

using crc_table = std::array<std::uint32_t, 256>;

// The CRC of each byte value: one step of the register per byte.
constexpr crc_table byte_table = [] {
  // The CRC is linear: a byte's entry is the XOR of the entries of its bits,
  // and the entry of a bit is the one of the bit above it, shifted once
  // through the polynomial.
  crc_table table{};
  std::uint32_t entry = 0xEDB88320U;  // the entry of 0x80
  for (std::uint32_t bit = 0x80; bit != 0; bit >>= 1) {
    table[bit] = entry;
    entry = (entry & 1U) != 0 ? (entry >> 1) ^ 0xEDB88320U : entry >> 1;
  }
  for (std::uint32_t bit = 2; bit < 256; bit <<= 1) {
    for (std::uint32_t byte = 1; byte < bit; ++byte) {
      table[bit | byte] = table[bit] ^ table[byte];
    }
  }
  return table;
}();

// The register after `count` bytes, one byte a step.
std::uint32_t update_bytewise(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  for (; count > 0; ++bytes, --count) {
    crc = (crc >> 8) ^ byte_table[(crc ^ *bytes) & 0xFFU];
  }
  return crc;
}

// Table k gives the CRC of one byte followed by k zero bytes, so that
// sixteen bytes can be folded in at once. The 16 KiB of tables are made when
// the portable method is first needed rather than stored in the program:
// the page carries the program to every browser, and making them costs a
// few tens of thousands of instructions, which a CPU with a faster method
// never spends.
struct crc_tables {
  crc_tables() {
    table[0] = byte_table;
    for (std::size_t k = 1; k < table.size(); ++k) {
      for (std::size_t byte = 0; byte < 256; ++byte) {
        const std::uint32_t previous = table[k - 1][byte];
        table[k][byte] = (previous >> 8) ^ table[0][previous & 0xFFU];
      }
    }
  }
  std::array<crc_table, 16> table;  // every entry set by the constructor
};

// Four bytes as a little-endian number, whatever the machine's byte order.
std::uint32_t little_endian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Polynomials over GF(2) below are held as the CRC holds them: bit 31 is
// x^0, bit 0 is x^31.
constexpr std::uint32_t x_to_the_0 = 0x80000000U;
constexpr std::uint32_t polynomial = 0xEDB88320U;

// a(x) b(x) modulo the CRC's polynomial.
constexpr std::uint32_t multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = x_to_the_0; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) {
      product ^= b;
    }
    b = (b & 1U) != 0 ? (b >> 1) ^ polynomial : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, for k from 0 to 31. The order of x divides
// 2^32 - 1, so x^(2^32) is x again and the table repeats from there (as
// zlib's does).
constexpr std::array<std::uint32_t, 32> make_powers_of_x() {
  std::array<std::uint32_t, 32> powers{};
  powers[0] = x_to_the_0 >> 1;  // x^1
  for (std::size_t k = 1; k < 32; ++k) {
    powers[k] = multiply(powers[k - 1], powers[k - 1]);
  }
  return powers;
}
constexpr std::array<std::uint32_t, 32> powers_of_x = make_powers_of_x();

// Sixteen bytes a step, through sixteen tables.
std::uint32_t update_portable(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  static const crc_tables made;
  const std::array<crc_table, 16>& tables = made.table;
  for (; count >= 16; bytes += 16, count -= 16) {
    // Only the first four bytes meet the running CRC; the other twelve are
    // looked up straight from memory, one load and one XOR each.
    const std::uint32_t first = little_endian(bytes) ^ crc;
    crc = tables[15][first & 0xFFU] ^ tables[14][(first >> 8) & 0xFFU] ^
          tables[13][(first >> 16) & 0xFFU] ^ tables[12][first >> 24] ^ tables[11][bytes[4]] ^
          tables[10][bytes[5]] ^ tables[9][bytes[6]] ^ tables[8][bytes[7]] ^ tables[7][bytes[8]] ^
          tables[6][bytes[9]] ^ tables[5][bytes[10]] ^ tables[4][bytes[11]] ^ tables[3][bytes[12]] ^
          tables[2][bytes[13]] ^ tables[1][bytes[14]] ^ tables[0][bytes[15]];
  }
  return update_bytewise(crc, bytes, count);
}

// A folding method: the whole blocks of 16 bytes when there are at least
// `least` bytes, the rest one byte a step.
[[maybe_unused]] std::uint32_t update_folding(
    std::uint32_t (*fold)(std::uint32_t, const unsigned char*, std::size_t), std::size_t least,
    std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  if (count >= least) {
    const std::size_t blocks = count & ~static_cast<std::size_t>(15);
    crc = fold(crc, bytes, blocks);
    bytes += blocks;
    count -= blocks;
  }
  return update_bytewise(crc, bytes, count);
}

// Whether this CPU and its system can run each folding method. The check
// asks the CPU (and, for the wider registers, whether the system saves
// them), so it holds under an emulator such as valgrind, which answers for
// what it can run.
bool cpu_has(crc32_method method) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  switch (method) {
    case crc32_method::portable:
      return true;
    case crc32_method::pclmul:
      return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx");
    case crc32_method::vpclmul:
      // It finishes with the 128-bit method's own steps.
      return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx") &&
             __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  return method == crc32_method::portable;
#endif
}

}  // namespace

std::uint32_t crc32_combine(std::uint32_t first, std::uint32_t second,
                            std::uint64_t second_length) {
  // The register after A, run on through B's length in zero bits, is A's
  // part of the whole: multiplied by x^(8 n). The zeros' own part and B's
  // are B's CRC, which is linear, so the two add up.
  std::uint32_t shift = x_to_the_0;
  for (std::size_t k = 3; second_length != 0; second_length >>= 1, ++k) {
    if ((second_length & 1U) != 0) {
      shift = multiply(powers_of_x[k % powers_of_x.size()], shift);
    }
  }
  return multiply(shift, first) ^ second;
}

std::vector<crc32_method> crc32_methods() {
  constexpr crc32_method all[] = {crc32_method::portable, crc32_method::pclmul,
                                  crc32_method::vpclmul};
  std::vector<crc32_method> methods;
  std::copy_if(std::begin(all), std::end(all), std::back_inserter(methods), cpu_has);
  return methods;
}

std::uint32_t crc32_update_with(crc32_method method, std::uint32_t state,
                                const unsigned char* bytes, std::size_t count) {
  // Builds for other CPUs have no folding functions to call.
  if constexpr (x86::built) {
    switch (method) {
      case crc32_method::portable:
        break;
      case crc32_method::pclmul:
        return update_folding(x86::fold_pclmul, 128, state, bytes, count);
      case crc32_method::vpclmul:
        return update_folding(x86::fold_vpclmul, 256, state, bytes, count);
    }
  }
  return update_portable(state, bytes, count);
}

void crc32::update(const unsigned char* bytes, std::size_t count) {
  static const crc32_method fastest = crc32_methods().back();
  state_ = crc32_update_with(fastest, state_, bytes, count);
}

}  // namespace trellim
