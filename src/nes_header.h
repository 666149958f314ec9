// The two formats at the ends of a conversion: the parameter line read from
// the parameter file, and the 16-byte iNES header written at the start of the
// output. Also the mapper number. Nothing here does I/O except read_prm_line.
//
// Output header layout (bits numbered from 0, the least significant):
//   0..2  "NES"            3  0x1A
//   4     program-data count: size / 16384, or 4 per disk file in disk mode
//   5     character-data count: size / 8192
//   6     bit 0 'H' at position 0, bit 1 'E' at position 14,
//         bit 3 'M' or 'N' at position 0, bits 4..7 mapper bits 0..3
//   7     bits 4..7 mapper bits 4..7
//   8..15 zero
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace trellim {

inline constexpr std::size_t prm_line_max = 63;

// The parameter file's first line, at most 63 characters, the line feed
// included when it was reached. Positions count from 0; every position past
// the characters read holds NUL.
class parameter_line {
 public:
  parameter_line() = default;
  // Applies the text rules to raw bytes from the start of the parameter file:
  // CR LF is delivered as LF, the first 0x1A ends the text, the line ends
  // after its first LF or its 63rd character.
  parameter_line(const unsigned char* bytes, std::size_t count);

  [[nodiscard]] char at(std::size_t position) const {
    return position < prm_line_max ? chars_[position] : '\0';
  }
  [[nodiscard]] const char* c_str() const { return chars_.data(); }

  // Position 1 'D': the file set holds disk files instead of program data.
  [[nodiscard]] bool disk_mode() const { return at(1) == 'D'; }
  // Position 2 'D' or 'T': no character-data file is looked for.
  [[nodiscard]] bool looks_for_chr() const { return at(2) != 'D' && at(2) != 'T'; }

 private:
  std::array<char, prm_line_max + 1> chars_{};
};

// Reads the first line from an open parameter file. A file that is empty or
// cannot be read gives an empty line.
[[nodiscard]] parameter_line read_prm_line(std::FILE* prm_file);

// Parses the mapper number: a whole decimal number from 0 to 255, with white
// space (blank, tab, LF, VT, FF, CR) allowed before and after it, one
// optional leading '+', and any number of leading zeros. Anything else,
// a '-', no digits or a value above 255 included, gives nothing.
[[nodiscard]] std::optional<std::uint8_t> parse_map_no(std::string_view text);

inline constexpr std::size_t nes_header_size = 16;
inline constexpr std::int64_t prg_unit = 16384;
inline constexpr std::int64_t chr_unit = 8192;
// Byte 4 and byte 5 count up to 255 units; a file of 256 units or more
// cannot be described by the header.
inline constexpr std::int64_t prg_size_limit = prg_unit * 256;
inline constexpr std::int64_t chr_size_limit = chr_unit * 256;
static_assert(prg_size_limit == 4194304 && chr_size_limit == 2097152);

class ines_header {
 public:
  using bytes_type = std::array<std::uint8_t, nes_header_size>;

  // Bytes 0 to 3: "NES" and 0x1A.
  void set_magic();
  // Bytes 6 and 7 from the parameter line's letters and the mapper number.
  void apply_prm_line(const parameter_line& prm_line, std::uint8_t map_no);
  // Puts another mapper number in bytes 6 and 7; the letters' bits stay.
  void set_map_no(std::uint8_t map_no);
  // Byte 4 from a program-data size below prg_size_limit.
  void set_prg_count(std::int64_t prg_size);
  // Byte 5 from a character-data size below chr_size_limit.
  void set_chr_count(std::int64_t chr_size);
  // Byte 4 counts 4 for each disk file found.
  void add_disk_file();

  [[nodiscard]] const bytes_type& bytes() const { return bytes_; }

 private:
  bytes_type bytes_{};
};

static_assert(sizeof(ines_header::bytes_type) == 16);

}  // namespace trellim
