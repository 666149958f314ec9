// Made-up disk sides in the real block layout, for the tests of reading a
// side and of the .fds image: block 1 with the disk's numbers, block 2, and
// a pair of blocks 3 and 4 for each file, the file's bytes a pattern of its
// own. No real disk's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk_side.h"

namespace trellim::testing {

struct side_plan {
  std::uint8_t side = 0;  // block 1, offset 0x15
  std::uint8_t disk = 0;  // block 1, offset 0x16
  std::string game_code = "TST";
  std::size_t files = 2;
  std::size_t file_size = 300;  // the first file's; each next one 100 more
};

// The blocks of a side, in order, each without a CRC.
inline std::vector<std::string> side_blocks(const side_plan& plan) {
  std::string block1(disk_info_size, '\0');
  block1[0] = 1;
  block1.replace(1, 14, "*NINTENDO-HVC*");
  block1[0x0F] = 0x01;
  block1.replace(0x10, 3, plan.game_code.substr(0, 3));
  block1[0x13] = ' ';
  block1[0x15] = static_cast<char>(plan.side);
  block1[0x16] = static_cast<char>(plan.disk);
  block1[0x1F] = 0x61;  // 1986-02-21, the year in the Showa era
  block1[0x20] = 0x02;
  block1[0x21] = 0x21;
  std::vector<std::string> blocks = {block1, std::string{2, static_cast<char>(plan.files)}};
  for (std::size_t file = 0; file < plan.files; ++file) {
    const std::size_t size = plan.file_size + 100 * file;
    std::string block3(16, '\0');
    block3[0] = 3;
    block3[1] = static_cast<char>(file);
    block3[2] = static_cast<char>(file);
    block3.replace(3, 8, "FILE000" + std::to_string(file % 10));
    block3[13] = static_cast<char>(size & 0xFF);
    block3[14] = static_cast<char>(size >> 8);
    std::string block4(1, 4);
    for (std::size_t i = 0; i < size; ++i) {
      block4 += static_cast<char>((i * 7 + file * 31 + plan.disk * 2 + plan.side + 1) & 0xFF);
    }
    blocks.push_back(block3);
    blocks.push_back(block4);
  }
  return blocks;
}

// The blocks back to back, zero-filled to `size` bytes when they are fewer.
inline std::string plain_side(const side_plan& plan, std::size_t size = side_size) {
  std::string side;
  for (const std::string& block : side_blocks(plan)) {
    side += block;
  }
  if (side.size() < size) {
    side.resize(size, '\0');
  }
  return side;
}

// The QD layout: each block followed by its CRC, low byte first (or by
// `crc` when it is given), zero-filled to 65,536 bytes.
inline std::string qd_side(const side_plan& plan, const std::uint16_t* crc = nullptr) {
  std::string side;
  for (const std::string& block : side_blocks(plan)) {
    const std::uint16_t value =
        crc != nullptr
            ? *crc
            : block_crc(reinterpret_cast<const unsigned char*>(block.data()), block.size());
    side += block;
    side += static_cast<char>(value & 0xFF);
    side += static_cast<char>(value >> 8);
  }
  side.resize(qd_side_size, '\0');
  return side;
}

// A side behind the 16-byte header of a .fds image of `sides` sides.
inline std::string with_fds_header(const std::string& side, char sides = 1) {
  return std::string("FDS\x1A", 4) + sides + std::string(11, '\0') + side;
}

}  // namespace trellim::testing
