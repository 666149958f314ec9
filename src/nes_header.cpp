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

std::int32_t parse_map_no(const char* text) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (is_space(*text)) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  std::uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10U + static_cast<std::uint32_t>(*text - '0');
  }
  if (negative) {
    value = 0U - value;
  }
  return static_cast<std::int32_t>(value);
}

void ines_header::set_magic() {
  bytes_[0] = 'N';
  bytes_[1] = 'E';
  bytes_[2] = 'S';
  bytes_[3] = 0x1A;
}

void ines_header::apply_prm_line(const parameter_line& prm_line, std::int32_t map_no) {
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
  // Division truncates toward zero and the remainder takes the sign of
  // map_no, so a negative number still yields defined low bytes.
  const std::int32_t high_part = (map_no / 16) * 16;
  const std::int32_t low_part = (map_no % 16) * 16;
  bytes_[6] |= static_cast<std::uint8_t>(static_cast<std::uint32_t>(low_part) & 0xFFU);
  bytes_[7] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(high_part) & 0xFFU);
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
