#include "nes_header.h"

namespace trellim {

parameter_line::parameter_line(const unsigned char* bytes, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count && length < prm_line_max; ++i) {
    char c = static_cast<char>(bytes[i]);
    if (c == '\x1A') {
      break;
    }
    if (c == '\r' && i + 1 < count && bytes[i + 1] == '\n') {
      c = '\n';
      ++i;
    }
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
      if (not_text_at_ == prm_line_max) {
        not_text_at_ = length;
        not_text_byte_ = byte;
      }
    }
    chars_[length++] = c;
    if (c == '\n') {
      break;
    }
  }
}

std::string parameter_line::letters_taken() const {
  const char flag = at(0);
  std::string taken = flag == 'H'                  ? "vertical mirroring"
                      : flag == 'M' || flag == 'N' ? "four screens"
                                                   : "horizontal mirroring";
  taken += disk_mode() ? ", a disk set" : ", a cartridge set";
  if (!looks_for_chr()) {
    taken += ", no character data";
  }
  if (at(14) == 'E') {
    taken += ", a battery";
  }
  return taken;
}

parameter_line read_prm_line(std::FILE* prm_file) {
  // 63 characters take at most 126 bytes when every one is a CR LF pair.
  unsigned char bytes[2 * prm_line_max];
  const std::size_t count = std::fread(bytes, 1, sizeof bytes, prm_file);
  return {bytes, count};
}

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits at `i`, moved past them: their value, held at `cap` + 1 once
// past `cap`, so that no number of digits can overflow it; nothing when
// there is no digit.
std::optional<unsigned> digits_at(std::string_view text, std::size_t& i, unsigned cap) {
  const std::size_t start = i;
  unsigned value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value > cap ? value : value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (i == start) {
    return std::nullopt;
  }
  return value;
}

// White space, an optional '+', the number and, when `submapper` is given,
// an optional ".S"; then white space to the end.
bool parse_number(std::string_view text, unsigned cap, unsigned& number,
                  std::optional<unsigned>* submapper) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  if (i < text.size() && text[i] == '+') {
    ++i;
  }
  const std::optional<unsigned> value = digits_at(text, i, cap);
  if (!value || *value > cap) {
    return false;
  }
  number = *value;
  if (submapper != nullptr && i < text.size() && text[i] == '.') {
    ++i;
    *submapper = digits_at(text, i, 15);
    if (!*submapper || **submapper > 15) {
      return false;
    }
  }
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  return i == text.size();
}

}  // namespace

std::optional<std::uint8_t> parse_map_no(std::string_view text) {
  unsigned number = 0;
  if (!parse_number(text, 255, number, nullptr)) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(number);
}

std::optional<nes2_map_no> parse_nes2_map_no(std::string_view text) {
  unsigned number = 0;
  std::optional<unsigned> submapper;
  if (!parse_number(text, 4095, number, &submapper)) {
    return std::nullopt;
  }
  nes2_map_no parsed{static_cast<std::uint16_t>(number), std::nullopt};
  if (submapper) {
    parsed.submapper = static_cast<std::uint8_t>(*submapper);
  }
  return parsed;
}

void ines_header::set_magic() {
  bytes_[0] = 'N';
  bytes_[1] = 'E';
  bytes_[2] = 'S';
  bytes_[3] = 0x1A;
}

void ines_header::set_nes2() {
  bytes_[7] = static_cast<std::uint8_t>((bytes_[7] & 0xF3U) | 0x08U);
}

void ines_header::apply_prm_line(const parameter_line& prm_line, std::uint16_t map_no) {
  const char flag = prm_line.at(0);
  if (flag == 'H') {
    bytes_[6] |= 0x01;
  }
  if (flag == 'M' || flag == 'N') {
    bytes_[6] |= 0x08;
  }
  if (prm_line.at(14) == 'E') {
    bytes_[6] |= 0x02;
  }
  set_map_no(map_no);
}

void ines_header::set_map_no(std::uint16_t map_no, std::uint8_t submapper) {
  // The mapper number's low four bits go into the high four of byte 6, its
  // next four into the high four of byte 7, whose low four are 0 in iNES
  // and the console type and the NES 2.0 mark in NES 2.0; that header puts
  // bits 8 to 11 and the submapper in byte 8.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0FU) | ((map_no & 0x0FU) << 4));
  bytes_[7] = static_cast<std::uint8_t>((bytes_[7] & 0x0FU) | (map_no & 0xF0U));
  if (nes2()) {
    bytes_[8] = static_cast<std::uint8_t>(((map_no >> 8) & 0x0FU) | ((submapper & 0x0FU) << 4));
  }
}

namespace {

// A NES 2.0 size: `units` of `unit` bytes where that is exact and fits 12
// bits below 0xF00; else 2^E * (2M + 1) bytes, written E << 2 | M with 0xF
// in the high nibble; else whole units, rounded down. Sets `low` and
// `high`; returns whether the size is said exactly.
bool nes2_size(std::int64_t size, std::int64_t unit, std::uint8_t& low, std::uint8_t& high) {
  const std::int64_t units = size / unit;
  if (size % unit == 0 && units < 0xF00) {
    low = static_cast<std::uint8_t>(units & 0xFF);
    high = static_cast<std::uint8_t>((units >> 8) & 0x0F);
    return true;
  }
  for (int exponent = 0; exponent < 62; ++exponent) {
    for (int multiplier = 0; multiplier < 4; ++multiplier) {
      if ((std::int64_t{1} << exponent) * (2 * multiplier + 1) == size) {
        low = static_cast<std::uint8_t>(exponent << 2 | multiplier);
        high = 0x0F;
        return true;
      }
    }
  }
  low = static_cast<std::uint8_t>(units & 0xFF);
  high = static_cast<std::uint8_t>((units >> 8) & 0x0F);
  return false;
}

}  // namespace

bool ines_header::set_prg_count(std::int64_t prg_size) {
  if (!nes2()) {
    bytes_[4] = static_cast<std::uint8_t>((prg_size >> 14) & 0xFF);
    return prg_size % prg_unit == 0;
  }
  std::uint8_t high = 0;
  const bool exact = nes2_size(prg_size, prg_unit, bytes_[4], high);
  bytes_[9] = static_cast<std::uint8_t>((bytes_[9] & 0xF0U) | high);
  return exact;
}

bool ines_header::set_chr_count(std::int64_t chr_size) {
  if (!nes2()) {
    bytes_[5] = static_cast<std::uint8_t>((chr_size >> 13) & 0xFF);
    return chr_size % chr_unit == 0;
  }
  std::uint8_t high = 0;
  const bool exact = nes2_size(chr_size, chr_unit, bytes_[5], high);
  bytes_[9] = static_cast<std::uint8_t>((bytes_[9] & 0x0FU) | (high << 4));
  return exact;
}

void ines_header::apply_nes2_fields(std::uint16_t map_no, const nes2_fields& fields) {
  set_map_no(map_no, fields.submapper);
  bytes_[7] = static_cast<std::uint8_t>((bytes_[7] & 0xFCU) | (fields.console & 0x03U));
  if (fields.prg_nvram_shift != 0 || fields.chr_nvram_shift != 0) {
    bytes_[6] |= 0x02;
  }
  bytes_[10] = static_cast<std::uint8_t>((fields.prg_ram_shift & 0x0FU) |
                                         ((fields.prg_nvram_shift & 0x0FU) << 4));
  bytes_[11] = static_cast<std::uint8_t>((fields.chr_ram_shift & 0x0FU) |
                                         ((fields.chr_nvram_shift & 0x0FU) << 4));
  bytes_[12] = static_cast<std::uint8_t>(fields.timing & 0x03U);
  bytes_[15] = static_cast<std::uint8_t>(fields.expansion & 0x3FU);
}

void ines_header::add_disk_file() {
  bytes_[4] = static_cast<std::uint8_t>(bytes_[4] + 4);
}

}  // namespace trellim
