#include "image_header.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "disk_side_fixture.h"

namespace trellim {
namespace {

std::vector<unsigned char> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

std::string header(std::initializer_list<int> bytes) {
  std::string text("NES\x1A", 4);
  for (const int byte : bytes) {
    text += static_cast<char>(byte);
  }
  text.resize(16, '\0');
  return text;
}

image_header read(const std::string& text) {
  const std::optional<image_header> read = read_image_header(bytes_of(text));
  EXPECT_TRUE(read.has_value());
  return read.value_or(image_header{});
}

// The number and the sizes as emulators read them, in both formats; a
// header is NES 2.0 only where what it counts fits the image behind it
// (the NESdev wiki's "Detecting NES 2.0"), and iNES 1.0's own fields count
// only in a clean iNES header.
TEST(image_header, reads_the_number_and_the_sizes_as_emulators_do) {
  struct row {
    const char* what;
    std::optional<std::int64_t> prg;
    std::optional<std::int64_t> chr;
    std::string header;
    std::size_t data;  // bytes behind the header
    std::uint16_t map_no;
    bool nes2;
    bool unused;
  };
  const row rows[] = {
      {"iNES", 131072, 131072, header({8, 16, 0x41, 0}), 0, 4, false, false},
      // Byte 7's upper half counts, whatever fills the rest.
      {"a signature", 32768, 8192, "NES\x1A\x02\x01\x40" + std::string("DiskDude!"), 0, 0x44, false,
       true},
      {"NES 2.0, bits 8 to 11 and a submapper", 32768, 8192, header({2, 1, 0x40, 0x08, 0x21}),
       40960, 0x104, true, false},
      {"NES 2.0, 12-bit counts", 0x100 * 16384LL, 0x200 * 8192LL,
       header({0x00, 0x00, 0, 0x08, 0, 0x21}), 0x100 * 16384 + 0x200 * 8192, 0, true, false},
      // 2^13 * (2 * 0 + 1) = 8 KiB, 2^10 * 3 = 3 KiB.
      {"NES 2.0, the exponent form", 8192, 3072, header({13 << 2, 10 << 2 | 1, 0, 0x08, 0, 0xFF}),
       11264, 0, true, false},
      // NES 2.0's mark on counts the image does not hold: an iNES header
      // with a signature, byte 7 "(" by chance with the mark.
      {"NES 2.0's mark, counts beyond the image", 2 * 16384, 8192,
       "NES\x1A\x02\x01\x40" + std::string("(c)Ninja!"), 40960, 0x24, false, true},
      {"NES 2.0's mark, a size beyond any file", 252 * 16384, 0,
       header({63 << 2, 0, 0, 0x08, 0, 0x0F}), 0, 0, false, true},
      {"NES 2.0's mark, one byte short", 32768, 8192, header({2, 1, 0x40, 0x08}), 40959, 4, false,
       true},
      // iNES 1.0's Vs. System bit, work RAM and PAL bit are its own.
      {"iNES with Vs. System, work RAM and PAL", 65536, 32768, header({4, 4, 0x48, 0x01, 1, 1}), 0,
       4, false, false},
      {"iNES with bytes 10 to 15 used", 65536, 32768, header({4, 4, 0x48, 0x00, 0, 0, 7}), 0, 4,
       false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const image_header h = read(r.header + std::string(r.data, '\0'));
    EXPECT_EQ(h.map_no, r.map_no);
    EXPECT_EQ(h.prg_size, r.prg);
    EXPECT_EQ(h.chr_size, r.chr);
    EXPECT_EQ(h.nes2, r.nes2);
    EXPECT_EQ(h.unused_bytes, r.unused);
  }
  const image_header vs = read(header({4, 4, 0x48, 0x03, 2, 0x01}));
  EXPECT_TRUE(vs.clean_ines && vs.vs_system && vs.playchoice && vs.pal);
  EXPECT_EQ(vs.prg_ram, 2);
  // A signature's bytes say nothing of them.
  const image_header signed_ = read("NES\x1A\x02\x01\x40" + std::string("DiskDude!"));
  EXPECT_FALSE(signed_.clean_ines || signed_.vs_system || signed_.playchoice || signed_.pal);
  EXPECT_EQ(signed_.prg_ram, 0);
  EXPECT_FALSE(read_image_header(bytes_of("NES\x1A\x01")).has_value());
  EXPECT_FALSE(read_image_header(bytes_of("NES\x1B" + std::string(12, '\0'))).has_value());
  EXPECT_EQ(data_offset(read(header({1, 1, 0x04}))), 16U + 512U);
}

// Each field that changed, old and new, in the report's words; nothing for
// a header that stays.
TEST(image_header, changes_name_each_field) {
  const image_header right = read(header({2, 1, 0x41, 0}));
  EXPECT_TRUE(header_changes(right, right).empty());
  const image_header signed_ = read("NES\x1A\x02\x01\x40" + std::string("DiskDude!"));
  EXPECT_TRUE(header_changes(signed_, signed_).empty());
  EXPECT_EQ(header_changes(signed_, right),
            (std::vector<std::string>{
                "mapper 68 -> 4", "mirroring horizontal -> vertical",
                "bytes 7 to 15 \"DiskDude!\" (44 69 73 6B 44 75 64 65 21) -> 00 00 00 00 00 00 00 "
                "00 00"}));
  const image_header counts = read(header({1, 0, 0x4B, 0}));
  EXPECT_EQ(header_changes(counts, right),
            (std::vector<std::string>{"program data 16384 bytes -> 32768 bytes",
                                      "character data 0 bytes -> 8192 bytes", "battery yes -> no",
                                      "four screens yes -> no"}));
  // iNES 1.0's own fields, each named.
  const image_header flags = read(header({2, 1, 0x41, 0x01, 1, 0x01}));
  EXPECT_EQ(header_changes(flags, right),
            (std::vector<std::string>{"Vs. System yes -> no", "work RAM (byte 8) 8 KiB -> not said",
                                      "TV system PAL -> NTSC"}));
  // To NES 2.0: its fields, which the iNES header did not say.
  const image_header nes2 =
      read(header({2, 1, 0x41, 0x08, 0x10, 0, 0x70, 0, 1}) + std::string(40960, '\0'));
  EXPECT_EQ(
      header_changes(right, nes2),
      (std::vector<std::string>{
          "format iNES -> NES 2.0", "submapper not said -> 1",
          "console type not said -> NES or Famicom", "work RAM not said -> none",
          "battery-backed RAM not said -> 8192 bytes", "CHR-RAM not said -> none",
          "battery-backed CHR-RAM not said -> none", "timing not said -> PAL",
          "byte 13 not said -> 0", "other ROMs not said -> 0", "expansion device not said -> 0"}));
}

// The old disk layout: sides of the usual sizes split evenly, others at each
// block 1; a cartridge image or a count that does not fit is not taken.
TEST(image_header, old_disk_sides_are_told_apart) {
  using testing::plain_side;
  using testing::qd_side;
  const std::string a = plain_side({0, 0, "TST", 2, 300});
  const std::string b = plain_side({1, 0, "TST", 1, 400});
  const std::string short_a = plain_side({0, 0, "TST", 2, 300}, 0);
  struct row {
    const char* what;
    std::string image;
    std::optional<std::vector<std::size_t>> sizes;  // of the sides found
  };
  const std::string chr(8192, '\x55');
  const row rows[] = {
      {"two 65,500-byte sides", header({8, 0}) + a + b, std::vector<std::size_t>{65500, 65500}},
      {"character data first", header({4, 1}) + chr + a, std::vector<std::size_t>{65500}},
      {"QD sides", header({8, 0}) + qd_side({}) + qd_side({}),
       std::vector<std::size_t>{65536, 65536}},
      {"sides of other sizes", header({8, 0}) + short_a + b,
       std::vector<std::size_t>{short_a.size(), 65500}},
      {"fewer sides than byte 4 counts", header({12, 0}) + short_a + b, std::vector<std::size_t>{}},
      // A disk file that carries its own 16-byte header, copied as it is.
      {"a side behind a disk file's header", header({4, 0}) + testing::with_fds_header(a),
       std::vector<std::size_t>{65516}},
      {"two such sides", header({8, 0}) + testing::with_fds_header(a) + testing::with_fds_header(b),
       std::vector<std::size_t>{65516, 65516}},
      // One side is all that follows, whatever text its files hold.
      {"one short side with block 1's text in a file",
       header({4, 0}) + short_a + "\x01*NINTENDO-HVC*" + std::string(100, '\0'),
       std::vector<std::size_t>{short_a.size() + 15 + 100}},
      {"a cartridge image", header({2, 1}) + std::string(40960, '\x01'), std::nullopt},
      {"byte 4 not a multiple of 4", header({6, 0}) + a + b, std::nullopt},
      {"no block 1 after the character data", header({4, 0}) + chr + a, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<unsigned char> image = bytes_of(r.image);
    const std::optional<std::vector<old_disk_side>> sides =
        find_old_disk_sides(image, read(r.image));
    ASSERT_EQ(sides.has_value(), r.sizes.has_value());
    if (!sides) {
      continue;
    }
    std::vector<std::size_t> sizes;
    std::size_t at = 0;
    for (const old_disk_side& side : *sides) {
      sizes.push_back(side.size);
      if (at != 0) {
        EXPECT_EQ(side.offset, at);
      }
      at = side.offset + side.size;
    }
    EXPECT_EQ(sizes, *r.sizes);
    if (!sides->empty()) {
      EXPECT_EQ(at, image.size());
    }
  }
}

}  // namespace
}  // namespace trellim
