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
    chars_[length++] = c;
    if (c == '\n') {
      break;
    }
  }
}

parameter_line read_prm_line(std::FILE* prm_file) {
  // 63 characters take at most 126 bytes when every one is a CR LF pair.
  unsigned char bytes[2 * prm_line_max];
  const std::size_t count = std::fread(bytes, 1, sizeof bytes, prm_file);
  return {bytes, count};
}

std::optional<std::uint8_t> parse_map_no(std::string_view text) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  if (i < text.size() && text[i] == '+') {
    ++i;
  }
  const std::size_t digits_start = i;
  // The value stops growing once it is past 255, so no number of digits can
  // overflow it.
  unsigned value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value > 255 ? value : value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  const bool has_digits = i > digits_start;
  while (i < text.size() && is_space(text[i])) {
    ++i;
  }
  if (!has_digits || i != text.size() || value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

void ines_header::set_magic() {
  bytes_[0] = 'N';
  bytes_[1] = 'E';
  bytes_[2] = 'S';
  bytes_[3] = 0x1A;
}

void ines_header::apply_prm_line(const parameter_line& prm_line, std::uint8_t map_no) {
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

void ines_header::set_map_no(std::uint8_t map_no) {
  // The mapper number's low four bits go into the high four of byte 6, its
  // high four into the high four of byte 7.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0FU) | ((map_no & 0x0FU) << 4));
  bytes_[7] = static_cast<std::uint8_t>(map_no & 0xF0U);
}

void ines_header::set_prg_count(std::int64_t prg_size) {
  bytes_[4] = static_cast<std::uint8_t>((prg_size >> 14) & 0xFF);
}

void ines_header::set_chr_count(std::int64_t chr_size) {
  bytes_[5] = static_cast<std::uint8_t>((chr_size >> 13) & 0xFF);
}

void ines_header::add_disk_file() {
  bytes_[4] = static_cast<std::uint8_t>(bytes_[4] + 4);
}

}  // namespace trellim
