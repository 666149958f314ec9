// A list of strings as the generated lists keep them: sorted strings share
// much with the one before them, and the rest of each is byte pair encoded.
// tools/known_lists/c_table.py writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace trellim {

struct string_table {
  // Every string_step-th string is kept whole and has a pointer of its own;
  // each of the next keeps only what it does not share with the one before
  // it. These rests follow each other, each ended by a NUL.
  static constexpr std::size_t string_step = 64;
  const char* const* starts;
  // For each string, how many of its first bytes it shares with the one
  // before it (0 for one with a pointer).
  const std::uint8_t* shared;
  // The rests are byte pair encoded: a byte b stands for the two bytes
  // pairs[b], themselves expanded the same way, or for itself where those
  // are two NULs.
  const unsigned char (*pairs)[2];
};

// String `index` of `table`.
[[nodiscard]] std::string listed_string(const string_table& table, std::size_t index);

}  // namespace trellim
