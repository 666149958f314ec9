// The two formats at the ends of a conversion: the parameter line read from
// the parameter file, and the 16-byte iNES header written at the start of the
// output. Also the mapper number. Nothing here does I/O except read_prm_line.
//
// Output header layout, iNES (bits numbered from 0, the least significant):
//   0..2  "NES"            3  0x1A
//   4     program-data count: size / 16384, or 4 per disk file in disk mode
//   5     character-data count: size / 8192
//   6     bit 0 'H' at position 0, bit 1 'E' at position 14,
//         bit 3 'M' or 'N' at position 0, bits 4..7 mapper bits 0..3
//   7     bits 4..7 mapper bits 4..7
//   8..15 zero
// NES 2.0 (the NESdev wiki's "NES 2.0"), on request, the same where iNES
// has a field, and:
//   4, 5  the sizes' low bytes: whole units, or E << 2 | M for a size of
//         2^E * (2M + 1) bytes when the size's high nibble in 9 is 0xF
//   6     bit 1 also set for battery-backed RAM the lists know of
//   7     bits 0..1 console type, bits 2..3 0b10 (this is NES 2.0)
//   8     bits 0..3 mapper bits 8..11, bits 4..7 submapper
//   9     bits 0..3 program size's high nibble, 4..7 character size's
//   10    work RAM and battery-backed RAM, 11 CHR-RAM and battery-backed
//         CHR-RAM: each a shift count s for 64 << s bytes (0: none)
//   12    bits 0..1 timing: 0 NTSC, 1 PAL, 2 several regions, 3 Dendy
//   13, 14 zero    15 default expansion device
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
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

  // The first character of the line that no text holds (a control
  // character other than a tab or a line end, NUL among them), with its
  // position; position prm_line_max when the line is text.
  [[nodiscard]] std::size_t not_text_at() const { return not_text_at_; }
  [[nodiscard]] unsigned char not_text_byte() const { return not_text_byte_; }

  // What the run takes from the line's letters, in the report's words:
  // "horizontal mirroring, a disk set, no character data, a battery".
  [[nodiscard]] std::string letters_taken() const;

 private:
  std::array<char, prm_line_max + 1> chars_{};
  std::size_t not_text_at_ = prm_line_max;
  unsigned char not_text_byte_ = 0;
};

// Reads the first line from an open parameter file. A file that is empty or
// cannot be read gives an empty line.
[[nodiscard]] parameter_line read_prm_line(std::FILE* prm_file);

// Parses the mapper number: a whole decimal number from 0 to 255, with white
// space (blank, tab, LF, VT, FF, CR) allowed before and after it, one
// optional leading '+', and any number of leading zeros. Anything else,
// a '-', no digits or a value above 255 included, gives nothing.
[[nodiscard]] std::optional<std::uint8_t> parse_map_no(std::string_view text);

// The mapper number and submapper of a NES 2.0 header, as given after
// --nes2: N from 0 to 4095, or N.S with S from 0 to 15, with the same white
// space, '+' and leading zeros as parse_map_no allows around and in N.
struct nes2_map_no {
  std::uint16_t number = 0;
  std::optional<std::uint8_t> submapper;  // none when only N was given
};
[[nodiscard]] std::optional<nes2_map_no> parse_nes2_map_no(std::string_view text);

// What a NES 2.0 header says beyond the sizes, the mapper number and the
// parameter line's letters.
struct nes2_fields {
  std::uint8_t submapper = 0;
  // Shift counts: 64 << shift bytes, 0 for none.
  std::uint8_t prg_ram_shift = 0;
  std::uint8_t prg_nvram_shift = 0;
  std::uint8_t chr_ram_shift = 0;
  std::uint8_t chr_nvram_shift = 0;
  std::uint8_t timing = 0;   // 0 NTSC, 1 PAL, 2 several regions, 3 Dendy
  std::uint8_t console = 0;  // 0 NES or Famicom, 1 Vs. System, 2 PlayChoice-10
  std::uint8_t expansion = 0;
  friend bool operator==(const nes2_fields&, const nes2_fields&) = default;
};

inline constexpr std::size_t nes_header_size = 16;
inline constexpr std::int64_t prg_unit = 16384;
// The program data that --repeat-prg writes twice: half a unit.
inline constexpr std::int64_t repeated_prg_size = prg_unit / 2;
inline constexpr std::int64_t chr_unit = 8192;
// Byte 4 and byte 5 count up to 255 units; a file of 256 units or more
// cannot be described by the header.
inline constexpr std::int64_t prg_size_limit = prg_unit * 256;
inline constexpr std::int64_t chr_size_limit = chr_unit * 256;
static_assert(prg_size_limit == 4194304 && chr_size_limit == 2097152);
// A NES 2.0 header counts up to 0xEFF units in 12 bits (0xF in the high
// nibble marks the exponent form).
inline constexpr std::int64_t nes2_prg_size_limit = prg_unit * 0xF00;
inline constexpr std::int64_t nes2_chr_size_limit = chr_unit * 0xF00;

class ines_header {
 public:
  using bytes_type = std::array<std::uint8_t, nes_header_size>;

  // Bytes 0 to 3: "NES" and 0x1A.
  void set_magic();
  // Marks the header as NES 2.0 (byte 7 bits 2 and 3); call before the
  // other setters, which then write the NES 2.0 fields.
  void set_nes2();
  [[nodiscard]] bool nes2() const { return (bytes_[7] & 0x0CU) == 0x08U; }
  // Bytes 6 and 7 from the parameter line's letters and the mapper number.
  void apply_prm_line(const parameter_line& prm_line, std::uint16_t map_no);
  // Puts another mapper number in bytes 6 and 7 (and for NES 2.0 its high
  // bits and the submapper in byte 8); the letters' bits stay.
  void set_map_no(std::uint16_t map_no, std::uint8_t submapper = 0);
  // Byte 4 (and for NES 2.0 byte 9) from a program-data size below the
  // limit. Returns whether the header says the size exactly.
  bool set_prg_count(std::int64_t prg_size);
  // Byte 5 (and byte 9) the same for the character data.
  bool set_chr_count(std::int64_t chr_size);
  // NES 2.0: bytes 8 (the submapper, with the mapper number's high bits),
  // 10 to 12, 15, the console type in byte 7, and the battery bit when
  // there is battery-backed RAM.
  void apply_nes2_fields(std::uint16_t map_no, const nes2_fields& fields);
  // Byte 4 counts 4 for each disk file found.
  void add_disk_file();

  [[nodiscard]] const bytes_type& bytes() const { return bytes_; }

 private:
  bytes_type bytes_{};
};

static_assert(sizeof(ines_header::bytes_type) == 16);

}  // namespace trellim
