// One side of a Famicom Disk System disk, as a disk file of a set holds it,
// read block by block and written out in the layout emulators load in a
// .fds image: blocks 1 to 4 back to back, no gaps, no CRCs, 65,500 bytes,
// zero-filled to the end.
//
// A side is block 1 (the disk's information: 0x01, "*NINTENDO-HVC*" and 41
// bytes more), block 2 (0x02 and the count of files), then for each file a
// block 3 (0x03 and 15 bytes; the file's size at offsets 13 and 14, low byte
// first) and a block 4 (0x04 and the file's bytes). Nothing here does I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trellim {

inline constexpr std::size_t side_size = 65500;
// The QD layout: 65,536 bytes, each block followed by its two-byte CRC.
inline constexpr std::size_t qd_side_size = 65536;
inline constexpr std::size_t fds_header_size = 16;
inline constexpr std::size_t disk_info_size = 56;

// What block 1 says of the disk, offsets 0x0F to 0x21.
struct disk_info {
  std::uint8_t maker = 0;              // the licensee's code, 0x0F
  std::string game_code;               // three letters, 0x10 to 0x12, as stored
  std::uint8_t version = 0;            // 0x14
  std::uint8_t side = 0;               // 0x15: 0 side A, 1 side B
  std::uint8_t disk = 0;               // 0x16: 0 the first disk
  std::array<std::uint8_t, 3> made{};  // 0x1F to 0x21: year, month, day in BCD
};

// A side as read: either `refusal`, what was found where no layout fits, or
// the 65,500 bytes of the side and what reading it changed.
struct disk_side {
  std::string refusal;
  std::vector<unsigned char> bytes;
  disk_info info;
  bool had_header = false;  // a 16-byte "FDS\x1A" header was left out
  bool qd = false;          // the QD layout: each block's CRC left out
  std::size_t crcs_left_out = 0;
  std::size_t crcs_wrong = 0;  // QD CRCs neither zero nor the block's own
  // The side's bytes in the file, without a header: fewer than 65,500 in
  // the 65,500-byte layout are zero-filled; past it only zeros, left out.
  std::int64_t found_size = 0;
  std::size_t files = 0;  // pairs of blocks 3 and 4
};

// Reads the side a disk file holds. `head` is the file's first bytes, all of
// it or at least qd_side_size + fds_header_size + 1 of it; `file_size` is
// the whole file's size; `nonzero_beyond` is the offset of the first byte
// other than zero past `head`, if there is one. Accepted: the 65,500-byte
// layout itself, a shorter side, the QD layout, each of them behind a
// 16-byte "FDS\x1A" header or not. The blocks are read for as long as a
// 0x03 follows block 2 or a block 4: that byte starts the next file's
// block 3, which must be whole and followed by its whole block 4. The first
// other byte ends the side's blocks. From there on, a file of up to 65,500
// bytes in the 65,500-byte layout is kept as it is, whatever it holds; in
// any other layout or size, only zeros may follow the last block.
[[nodiscard]] disk_side read_disk_side(const std::vector<unsigned char>& head,
                                       std::int64_t file_size,
                                       std::optional<std::int64_t> nonzero_beyond);

// The CRC a disk keeps after a block: CRC-16/KERMIT over the byte 0x80 (the
// gap's closing bit, as the drive reads it) and the block.
[[nodiscard]] std::uint16_t block_crc(const unsigned char* block, std::size_t size);

}  // namespace trellim
