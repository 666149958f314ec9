#include "nes_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace trellim {
namespace {

parameter_line line_from(std::string_view bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

TEST(parse_map_no, takes_a_whole_decimal_number_from_0_to_255) {
  struct row {
    std::string_view text;
    std::optional<std::uint8_t> expected;  // nothing: refused
  };
  const std::string forty_digits = "1234567890123456789012345678901234567890";
  const std::string zeros_then_4 = std::string(100, '0') + "4";
  const row rows[] = {
      {"0", 0},
      {"4", 4},
      {"255", 255},
      {"+7", 7},
      {" 7 ", 7},               // white space before and after
      {"\t\n\v\f\r 9\r\n", 9},  // every white-space character
      {"004", 4},               // leading zeros
      {zeros_then_4, 4},        // however many of them
      {"000", 0},
      {"+0255", 255},
      {"256", std::nullopt},  // above the header's range
      {"1000", std::nullopt},
      // Forty digits would overflow any fixed-size integer.
      {forty_digits, std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},  // no sign but '+'
      {"abc", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"++4", std::nullopt},  // one sign only
      {"+ 4", std::nullopt},  // no blank after the sign
      {"12x", std::nullopt},  // trailing text
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"4.0", std::nullopt},
      {"\xa0"
       "5",
       std::nullopt},                  // a byte above 127 is not white space
      {"\xef\xbc\x94", std::nullopt},  // a full-width digit
  };
  for (const row& r : rows) {
    EXPECT_EQ(parse_map_no(r.text), r.expected) << '"' << r.text << '"';
  }
}

TEST(parameter_line, applies_the_text_rules) {
  struct row {
    std::string_view bytes;
    std::string_view expected;  // the characters of the line
  };
  const row rows[] = {
      {"", ""},
      {"H", "H"},                     // no line feed: up to the end
      {"HDT\nsecond line", "HDT\n"},  // the line feed belongs to the line
      {"HD\r\nE", "HD\n"},            // CR LF is delivered as LF
      {"H\rD", "H\rD"},               // a lone CR stays
      {"H\r\x1A"
       "D",
       "H\r"},  // CR before the end mark stays
      {"x\x1A"
       "DT",
       "x"},  // the first 0x1A ends the text
      {"\x1A", ""},
      {std::string_view("H\0D", 3), std::string_view("H\0D", 3)},  // NUL is a character
  };
  for (const row& r : rows) {
    const parameter_line line = line_from(r.bytes);
    for (std::size_t i = 0; i < r.expected.size(); ++i) {
      EXPECT_EQ(line.at(i), r.expected[i]) << "position " << i << " of \"" << r.bytes << '"';
    }
    EXPECT_EQ(line.at(r.expected.size()), '\0') << '"' << r.bytes << '"';
  }
}

TEST(parameter_line, keeps_at_most_63_characters) {
  const std::string long_line(100, 'a');
  const parameter_line line = line_from(long_line);
  EXPECT_EQ(line.at(62), 'a');
  EXPECT_EQ(line.at(63), '\0');
  EXPECT_EQ(line.at(1000), '\0');
  EXPECT_EQ(std::string(line.c_str()), long_line.substr(0, 63));

  // Each CR LF counts as one character, so 63 of them fill the line.
  std::string pairs;
  for (int i = 0; i < 70; ++i) {
    pairs += "\r\n";
  }
  EXPECT_EQ(line_from(pairs).at(0), '\n');
  EXPECT_EQ(line_from(pairs).at(1), '\0');
}

TEST(parameter_line, reads_only_the_first_line_from_a_file) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string contents = "HD" + std::string(12, '.') + "E\r\n" + "M" + std::string(200, 'z');
  ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), file), contents.size());
  std::rewind(file);
  const parameter_line line = read_prm_line(file);
  EXPECT_EQ(std::string(line.c_str()), "HD............E\n");
  std::fclose(file);

  // A line of 63 characters, each one a CR LF pair: 126 bytes are needed.
  file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string crlf_line;
  for (int i = 0; i < 62; ++i) {
    crlf_line += "\rx";
  }
  crlf_line += "\r\n";
  ASSERT_EQ(std::fwrite(crlf_line.data(), 1, crlf_line.size(), file), crlf_line.size());
  std::rewind(file);
  const parameter_line long_line = read_prm_line(file);
  EXPECT_EQ(long_line.at(61), 'x');
  EXPECT_EQ(long_line.at(62), '\r');  // the 63rd character ends the line
  EXPECT_EQ(long_line.at(63), '\0');
  std::fclose(file);
}

TEST(parameter_line, mode_queries) {
  struct row {
    std::string_view bytes;
    bool disk_mode;
    bool looks_for_chr;
  };
  const row rows[] = {
      {"", false, true},     {"HDT", true, false},  {"xD", true, true},   {"xd", false, true},
      {"xxD", false, false}, {"xxT", false, false}, {"xxt", false, true}, {"D", false, true},
      {"x\nD", false, true},  // position 2 lies past the line
  };
  for (const row& r : rows) {
    const parameter_line line = line_from(r.bytes);
    EXPECT_EQ(line.disk_mode(), r.disk_mode) << r.bytes;
    EXPECT_EQ(line.looks_for_chr(), r.looks_for_chr) << r.bytes;
  }
}

TEST(ines_header, bytes_6_and_7_from_letters_and_mapper_number) {
  // 'E' at position 14, after 'H' or a dot at position 0.
  const std::string h_e = "H.............E";
  const std::string e_at_14 = "..............E";
  struct row {
    std::string prm_text;
    std::uint8_t map_no;
    std::uint8_t byte6;
    std::uint8_t byte7;
  };
  const row rows[] = {
      {"", 0, 0x00, 0x00},
      {"H", 4, 0x41, 0x00},  // the typical run
      {"M", 0, 0x08, 0x00},
      {"N", 0, 0x08, 0x00},
      {"h", 0, 0x00, 0x00},  // lower case has no effect
      {"m", 0, 0x00, 0x00},
      {"n", 0, 0x00, 0x00},
      {h_e, 0, 0x03, 0x00},
      {e_at_14, 0, 0x02, 0x00},
      {"..............e", 0, 0x00, 0x00},
      {".............E", 0, 0x00, 0x00},    // 'E' at 13 is not 'E' at 14
      {".............\nE", 0, 0x00, 0x00},  // past the line feed
      {"HDT", 0, 0x01, 0x00},
      {"N", 1, 0x18, 0x00},
      {"", 15, 0xF0, 0x00},
      {"", 16, 0x00, 0x10},
      {"", 66, 0x20, 0x40},
      {"", 255, 0xF0, 0xF0},
      {h_e, 34, 0x23, 0x20},
      {"M.............E", 0xA5, 0x5A, 0xA0},  // flag bits and mapper bits side by side
  };
  for (const row& r : rows) {
    ines_header nes_header;
    nes_header.set_magic();
    nes_header.apply_prm_line(line_from(r.prm_text), r.map_no);
    const auto& bytes = nes_header.bytes();
    EXPECT_EQ(bytes[6], r.byte6) << '"' << r.prm_text << "\" " << int{r.map_no};
    EXPECT_EQ(bytes[7], r.byte7) << '"' << r.prm_text << "\" " << int{r.map_no};
  }
}

TEST(ines_header, counts_in_bytes_4_and_5_round_down) {
  struct row {
    std::int64_t prg_size;
    std::int64_t chr_size;
    std::uint8_t byte4;
    std::uint8_t byte5;
  };
  const row rows[] = {
      {0, 0, 0, 0},
      {16383, 8191, 0, 0},
      {16384, 8192, 1, 1},
      {40960, 12288, 2, 1},
      {131072, 131072, 8, 16},
      {1048577, 1048577, 64, 128},
      {prg_size_limit - 1, chr_size_limit - 1, 255, 255},
  };
  for (const row& r : rows) {
    ines_header nes_header;
    nes_header.set_prg_count(r.prg_size);
    nes_header.set_chr_count(r.chr_size);
    EXPECT_EQ(nes_header.bytes()[4], r.byte4) << r.prg_size;
    EXPECT_EQ(nes_header.bytes()[5], r.byte5) << r.chr_size;
  }
}

// "auto" sets the number found in the list after the letters were applied
// with 0: the letters' bits must stay, the old number's must go.
TEST(ines_header, another_mapper_number_keeps_the_letters) {
  const std::uint8_t numbers[] = {0, 4, 15, 16, 66, 255};
  for (const std::uint8_t first : numbers) {
    for (const std::uint8_t second : numbers) {
      ines_header replaced;
      replaced.apply_prm_line(line_from("H............E"), first);
      replaced.set_map_no(second);
      ines_header direct;
      direct.apply_prm_line(line_from("H............E"), second);
      EXPECT_EQ(replaced.bytes(), direct.bytes()) << int{first} << " then " << int{second};
    }
  }
}

TEST(ines_header, whole_header) {
  ines_header nes_header;
  nes_header.set_magic();
  nes_header.apply_prm_line(line_from("H"), 4);
  nes_header.set_prg_count(131072);
  nes_header.set_chr_count(131072);
  const ines_header::bytes_type expected = {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x41, 0x00,
                                            0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(nes_header.bytes(), expected);

  ines_header disk_header;
  for (int i = 0; i < 4; ++i) {
    disk_header.add_disk_file();
  }
  EXPECT_EQ(disk_header.bytes()[4], 16);
}

TEST(parse_nes2_map_no, takes_0_to_4095_and_a_submapper_from_0_to_15) {
  struct row {
    std::string_view text;
    std::optional<std::uint16_t> number;  // nothing: refused
    std::optional<std::uint8_t> submapper;
  };
  const row rows[] = {
      {"0", 0, std::nullopt},
      {"4", 4, std::nullopt},
      {"4095", 4095, std::nullopt},
      {"300", 300, std::nullopt},
      {"4.1", 4, 1},
      {"4.0", 4, 0},
      {" +021.02 ", 21, 2},  // white space, a sign and leading zeros as for iNES
      {"4095.15", 4095, 15},
      {"4096", std::nullopt, std::nullopt},
      {"4.16", std::nullopt, std::nullopt},
      {"4.", std::nullopt, std::nullopt},
      {".1", std::nullopt, std::nullopt},
      {"4.1.1", std::nullopt, std::nullopt},
      {"4. 1", std::nullopt, std::nullopt},
      {"4,1", std::nullopt, std::nullopt},
      {"-4", std::nullopt, std::nullopt},
      {"auto", std::nullopt, std::nullopt},
      {"4.+1", std::nullopt, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.text));
    const std::optional<nes2_map_no> parsed = parse_nes2_map_no(r.text);
    ASSERT_EQ(parsed.has_value(), r.number.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->number, *r.number);
      EXPECT_EQ(parsed->submapper, r.submapper);
    }
  }
}

// NES 2.0 headers byte for byte: sizes in units, in the exponent form and
// neither; numbers above 255; a submapper; RAM, timing, console type and
// expansion device.
TEST(ines_header, nes2_headers) {
  struct row {
    const char* what;
    std::int64_t prg_size;
    std::int64_t chr_size;  // 0: none
    std::uint16_t map_no;
    nes2_fields fields;
    ines_header::bytes_type expected;
    bool exact;  // whether the header says both sizes exactly
  };
  const nes2_fields none{};
  const row rows[] = {
      {"whole units, mapper 4",
       131072,
       131072,
       4,
       none,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x41, 0x08, 0, 0, 0, 0, 0, 0, 0, 0},
       true},
      // 8 KiB of program data is 2^13: E = 13, M = 0.
      {"8 KiB of program data",
       8192,
       8192,
       0,
       none,
       {0x4E, 0x45, 0x53, 0x1A, 13 << 2, 0x01, 0x01, 0x08, 0, 0x0F, 0, 0, 0, 0, 0, 0},
       true},
      // 24 KiB is 2^13 * 3 (M = 1); 2 KiB of character data 2^11.
      {"24 KiB and 2 KiB",
       24576,
       2048,
       0,
       none,
       {0x4E, 0x45, 0x53, 0x1A, 13 << 2 | 1, 11 << 2, 0x01, 0x08, 0, 0xFF, 0, 0, 0, 0, 0, 0},
       true},
      // 40,000 bytes is neither: whole units, rounded down.
      {"a size neither form says",
       40000,
       8192,
       0,
       none,
       {0x4E, 0x45, 0x53, 0x1A, 0x02, 0x01, 0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 0},
       false},
      // 300 units need the high nibble in byte 9; 4 MiB of character data too.
      {"more than 255 units",
       300 * prg_unit,
       512 * chr_unit,
       0,
       none,
       {0x4E, 0x45, 0x53, 0x1A, 0x2C, 0x00, 0x01, 0x08, 0, 0x21, 0, 0, 0, 0, 0, 0},
       true},
      // Mapper 300: 0x12C; submapper 3.
      {"mapper 300, submapper 3",
       16384,
       0,
       300,
       {3, 0, 0, 0, 0, 0, 0, 0},
       {0x4E, 0x45, 0x53, 0x1A, 0x01, 0x00, 0xC1, 0x28, 0x31, 0, 0, 0, 0, 0, 0, 0},
       true},
      // 8 KiB work RAM (shift 7), 8 KiB battery RAM (7): battery bit; 32 KiB
      // CHR-RAM (9); PAL; Vs. System; the Zapper.
      {"RAM, timing, console, expansion",
       16384,
       0,
       1,
       {0, 7, 7, 9, 0, 1, 1, 8},
       {0x4E, 0x45, 0x53, 0x1A, 0x01, 0x00, 0x13, 0x09, 0, 0, 0x77, 0x09, 0x01, 0, 0, 0x08},
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ines_header nes_header;
    nes_header.set_magic();
    nes_header.set_nes2();
    nes_header.apply_prm_line(line_from("H"), r.map_no);
    bool exact = nes_header.set_prg_count(r.prg_size);
    if (r.chr_size != 0) {
      exact = nes_header.set_chr_count(r.chr_size) && exact;
    }
    nes_header.apply_nes2_fields(r.map_no, r.fields);
    EXPECT_EQ(nes_header.bytes(), r.expected);
    EXPECT_EQ(exact, r.exact);
    EXPECT_TRUE(nes_header.nes2());
  }
}

}  // namespace
}  // namespace trellim
