#include "disk_side.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "disk_side_fixture.h"

namespace trellim {
namespace {

using testing::plain_side;
using testing::qd_side;
using testing::side_blocks;
using testing::side_plan;
using testing::with_fds_header;

std::vector<unsigned char> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

disk_side read(const std::string& file, std::optional<std::int64_t> nonzero_beyond = {}) {
  return read_disk_side(bytes_of(file), static_cast<std::int64_t>(file.size()), nonzero_beyond);
}

// The blocks of the default side back to back, without any zeros.
std::string blocks_only(const side_plan& plan = {}) {
  std::string side;
  for (const std::string& block : side_blocks(plan)) {
    side += block;
  }
  return side;
}

// Every layout a tool of the time may have written comes out as the same
// 65,500 bytes, with what was changed on the way.
TEST(disk_side, every_layout_becomes_the_side_itself) {
  const side_plan plan;
  const std::string expected = plain_side(plan);
  std::string trailing = expected;
  trailing[side_size - 1] = 'x';  // past the last block, inside the side
  // Any byte but 0x03 right after the last block ends the blocks; a 0x03
  // after it is then the side's own byte like any other.
  std::string trailing_03 = expected;
  trailing_03[blocks_only(plan).size()] = 'x';
  trailing_03[blocks_only(plan).size() + 1] = 3;
  const std::uint16_t zero_crc = 0;
  const std::uint16_t wrong_crc = 0x1234;
  struct row {
    const char* what;
    std::string file;
    std::string side;  // the 65,500 bytes written
    bool had_header;
    bool qd;
    std::size_t crcs_wrong;
  };
  const row rows[] = {
      {"the 65,500-byte layout", expected, expected, false, false, 0},
      // A shorter side is zero-filled; nothing else changes.
      {"the blocks alone", blocks_only(), expected, false, false, 0},
      // Bytes past the last block of a side of up to 65,500 bytes are
      // part of it and stay where they stand.
      {"a byte past the last block", trailing, trailing, false, false, 0},
      {"a 03 after another byte past the last block", trailing_03, trailing_03, false, false, 0},
      // A longer file with only zeros past its blocks loses only zeros.
      {"65,536 bytes, zeros past 65,500", plain_side(plan, qd_side_size), expected, false, false,
       0},
      {"the QD layout", qd_side(plan), expected, false, true, 0},
      // Some dumps carry zeros for the CRCs; a wrong one is counted, never refused.
      {"the QD layout with zero CRCs", qd_side(plan, &zero_crc), expected, false, true, 0},
      {"the QD layout with wrong CRCs", qd_side(plan, &wrong_crc), expected, false, true, 6},
      {"behind an FDS header", with_fds_header(expected), expected, true, false, 0},
      {"the blocks alone behind an FDS header", with_fds_header(blocks_only()), expected, true,
       false, 0},
      {"the QD layout behind an FDS header", with_fds_header(qd_side(plan)), expected, true, true,
       0},
      // A header that counts no side, as some tools wrote it.
      {"behind a header of 0 sides", with_fds_header(expected, 0), expected, true, false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const disk_side side = read(r.file);
    EXPECT_EQ(side.refusal, "");
    EXPECT_TRUE(side.bytes == bytes_of(r.side));
    EXPECT_EQ(side.had_header, r.had_header);
    EXPECT_EQ(side.qd, r.qd);
    EXPECT_EQ(side.crcs_left_out, r.qd ? 6U : 0U);
    EXPECT_EQ(side.crcs_wrong, r.crcs_wrong);
    EXPECT_EQ(side.files, 2U);
    EXPECT_EQ(side.found_size,
              static_cast<std::int64_t>(r.file.size() - (r.had_header ? fds_header_size : 0)));
  }
}

TEST(disk_side, block_1_is_read) {
  const disk_side side = read(plain_side({1, 3, "ZEL", 1, 10}));
  EXPECT_EQ(side.info.maker, 0x01);
  EXPECT_EQ(side.info.game_code, "ZEL");
  EXPECT_EQ(side.info.side, 1);
  EXPECT_EQ(side.info.disk, 3);
  EXPECT_EQ(side.info.made, (std::array<std::uint8_t, 3>{0x61, 0x02, 0x21}));
  EXPECT_EQ(side.files, 1U);
}

// Files past the count that block 2 gives (hidden files, which the disk's
// loader skips) are part of the side: every pair of blocks 3 and 4 is read.
TEST(disk_side, files_past_block_2s_count_are_kept) {
  std::vector<std::string> blocks = side_blocks({});
  blocks[1][1] = 1;  // block 2 counts one file of the two
  std::string file;
  for (const std::string& block : blocks) {
    file += block;
  }
  std::string long_file = file;
  long_file.resize(qd_side_size, '\0');
  const disk_side side = read(long_file);
  EXPECT_EQ(side.refusal, "");
  EXPECT_EQ(side.files, 2U);
  file.resize(side_size, '\0');
  EXPECT_TRUE(side.bytes == bytes_of(file));
}

TEST(disk_side, where_no_layout_fits_the_side_is_refused) {
  const side_plan plan;
  const std::string blocks = blocks_only(plan);
  std::string no_block_2 = plain_side(plan);
  no_block_2[disk_info_size] = 5;
  std::string no_block_4 = plain_side(plan);
  no_block_4[disk_info_size + 2 + 16] = 0;  // where file 1's block 4 starts
  std::string nonzero_in_longer = plain_side(plan, qd_side_size);
  nonzero_in_longer[65501] = 1;
  std::string nonzero_in_qd = qd_side(plan);
  nonzero_in_qd[qd_side_size - 1] = 1;
  std::string too_many = plain_side({0, 0, "TST", 3, 30000}, qd_side_size);
  // A 0x03 right after the last block starts another file's block 3, in a
  // side of up to 65,500 bytes too.
  std::string block_3_after = plain_side(plan);
  block_3_after[blocks.size()] = 3;
  // One file whose block 4 ends at byte 65,498: 56 + 2 + 16 + 1 + 65,424.
  std::string block_3_at_the_end = blocks_only({0, 0, "TST", 1, 65424});
  ASSERT_EQ(block_3_at_the_end.size(), side_size - 1);
  block_3_at_the_end += '\x03';
  std::string block_3_in_qd = qd_side(plan);
  block_3_in_qd[blocks.size() + std::size_t{2} * 6] = 3;
  struct row {
    const char* what;
    std::string file;
    std::string refusal;
  };
  const row rows[] = {
      {"an empty file", "", "no data"},
      {"no block 1", std::string(side_size, '\0'), "no block 1 (01 *NINTENDO-HVC*) at its start"},
      {"another text in block 1", "\x01*NINTENDO-HVX*" + std::string(100, '\0'),
       "no block 1 (01 *NINTENDO-HVC*) at its start"},
      {"block 1 cut short", blocks.substr(0, 40), "block 1 runs past the end of the file"},
      {"block 1 alone", blocks.substr(0, disk_info_size), "no block 2 after block 1"},
      {"no block 2", no_block_2, "no block 2 after block 1"},
      {"block 3 cut short", blocks.substr(0, disk_info_size + 2 + 10),
       "block 3 of file 1 runs past the end of the file"},
      {"block 3 without block 4", no_block_4, "no block 4 after block 3 of file 1"},
      {"block 4 cut short", blocks.substr(0, blocks.size() - 1),
       "block 4 of file 2 runs past the end of the file"},
      {"more than a side holds", too_many, "blocks of 90409 bytes, more than a side's 65500"},
      {"a 03 after the last block", block_3_after, "no block 4 after block 3 of file 3"},
      {"a 03 after the last block, in the last byte of 65,500", block_3_at_the_end,
       "block 3 of file 2 runs past the end of the file"},
      {"a 03 after the last QD block", block_3_in_qd,
       "in the QD layout, no block 4 after block 3 of file 3"},
      // Past the last block of a longer file only zeros may follow: the
      // rest would be lost.
      {"a byte past 65,500", nonzero_in_longer,
       "bytes other than zero past its last block, from byte 65501"},
      {"a byte past the QD blocks", nonzero_in_qd,
       "in the QD layout, bytes other than zero past its last block, from byte 65535"},
      {"a QD block that runs past the end", qd_side(plan).substr(0, 100),
       "in the QD layout, block 4 of file 1 runs past the end of the file"},
      {"a byte past the blocks behind a header", with_fds_header(nonzero_in_longer),
       "bytes other than zero past its last block, from byte 65517"},
      {"a whole .fds image", with_fds_header(plain_side(plan) + plain_side(plan), 2),
       "a .fds image of 2 sides, not one side"},
      {"a header cut short", "FDS\x1A\x01", "an FDS header cut short"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const disk_side side = read(r.file);
    EXPECT_EQ(side.refusal, r.refusal);
    EXPECT_TRUE(side.bytes.empty());
  }
}

// A file longer than what is read of it: a byte other than zero further on
// refuses it all the same.
TEST(disk_side, a_byte_past_the_part_read_counts) {
  const std::string head = plain_side({}, qd_side_size + fds_header_size + 1);
  const std::int64_t file_size = 1 << 20;
  EXPECT_EQ(read_disk_side(bytes_of(head), file_size, 900000).refusal,
            "bytes other than zero past its last block, from byte 900000");
  const disk_side side = read_disk_side(bytes_of(head), file_size, std::nullopt);
  EXPECT_EQ(side.refusal, "");
  EXPECT_EQ(side.found_size, file_size);
}

// CRC-16/KERMIT (reflected 0x1021, from 0, not inverted) over 0x80 and the
// block. Its check value over "123456789" alone is 0x2189; with the gap's
// bit before it, 0x837F.
TEST(disk_side, block_crc_is_kermit_over_the_gaps_bit_and_the_block) {
  const std::string digits = "123456789";
  EXPECT_EQ(block_crc(reinterpret_cast<const unsigned char*>(digits.data()), digits.size()),
            0x837F);
}

}  // namespace
}  // namespace trellim
