// libFuzzer target for the pieces that read outside input: the mapper number
// from the command line and the parameter line from the parameter file, and
// the header built from them. The input's bytes up to its first NUL (at most
// 64) are the mapper-number text; the rest is the parameter file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "nes_header.h"

namespace {

// The mapper number by a second route: trim the white space, drop one '+',
// require digits only, drop leading zeros and compare what is left as text.
std::optional<std::uint8_t> reference_map_no(std::string text) {
  const char* const space = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) {
    return std::nullopt;
  }
  text = text.substr(first, text.find_last_not_of(space) - first + 1);
  if (text[0] == '+') {
    text.erase(0, 1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  if (text.size() > 3 || std::stoi(text) > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(std::stoi(text));
}

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* nul = std::memchr(data, 0, size < 64 ? size : 64);
  const std::size_t text_size =
      nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data)
                     : (size < 64 ? size : 64);
  const std::string map_text(reinterpret_cast<const char*>(data), text_size);
  const std::uint8_t* prm_bytes = data + text_size + (nul != nullptr ? 1 : 0);
  const std::size_t prm_size = size - static_cast<std::size_t>(prm_bytes - data);

  const std::optional<std::uint8_t> parsed = trellim::parse_map_no(map_text);
  check(parsed == reference_map_no(map_text));
  const std::uint8_t map_no = parsed.value_or(0);

  const trellim::parameter_line prm_line(prm_bytes, prm_size);
  // The line holds at most 63 characters, ends after its first line feed and
  // never holds the end mark.
  const std::size_t length = std::strlen(prm_line.c_str());
  check(length <= trellim::prm_line_max);
  const char* line_feed = std::strchr(prm_line.c_str(), '\n');
  check(line_feed == nullptr || line_feed == prm_line.c_str() + length - 1);
  check(std::strchr(prm_line.c_str(), '\x1A') == nullptr);

  trellim::ines_header nes_header;
  nes_header.set_magic();
  nes_header.apply_prm_line(prm_line, map_no);
  nes_header.set_prg_count(static_cast<std::int64_t>(prm_size) % trellim::prg_size_limit);
  nes_header.set_chr_count(static_cast<std::int64_t>(prm_size) % trellim::chr_size_limit);
  const auto& bytes = nes_header.bytes();
  check(bytes[0] == 'N' && bytes[1] == 'E' && bytes[2] == 'S' && bytes[3] == 0x1A);
  check((bytes[6] & 0x04) == 0 && (bytes[7] & 0x0F) == 0);
  check((bytes[6] >> 4) == (map_no & 0x0F) && (bytes[7] >> 4) == (map_no >> 4));
  for (std::size_t i = 8; i < bytes.size(); ++i) {
    check(bytes[i] == 0);
  }

  // The same bytes read from a stream give the same line: the reader takes
  // enough bytes for 63 characters that are all CR LF pairs.
  if (std::FILE* file = fmemopen(const_cast<std::uint8_t*>(prm_bytes), prm_size, "rb")) {
    const trellim::parameter_line from_file = trellim::read_prm_line(file);
    check(std::memcmp(from_file.c_str(), prm_line.c_str(), trellim::prm_line_max) == 0);
    (void)std::fclose(file);
  }
  return 0;
}
