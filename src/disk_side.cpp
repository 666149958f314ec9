#include "disk_side.h"

#include <algorithm>
#include <string_view>

namespace trellim {

namespace {

constexpr std::string_view verification = "*NINTENDO-HVC*";
constexpr std::string_view fds_magic = "FDS\x1A";
constexpr std::size_t file_header_size = 16;  // block 3
constexpr std::size_t crc_size = 2;

// The blocks of a side found by one layout: `gap` bytes (a CRC) after
// each block.
struct walk {
  std::string refusal;
  std::vector<unsigned char> blocks;  // without the CRCs
  std::size_t end = 0;                // the offset past the last block and its CRC
  std::size_t files = 0;
  std::size_t crcs = 0;
  std::size_t crcs_wrong = 0;
};

std::uint16_t read_le16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// Takes the block of `size` bytes at `at` into `w`, with its CRC when `gap`
// is 2. Returns false, with the refusal said, when it runs past `data`.
bool take_block(const std::vector<unsigned char>& data, std::size_t& at, std::size_t size,
                std::size_t gap, const std::string& what, walk& w) {
  if (data.size() - at < size + gap) {
    w.refusal = what + " runs past the end of the file";
    return false;
  }
  w.blocks.insert(w.blocks.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + size));
  if (gap == crc_size) {
    ++w.crcs;
    const std::uint16_t stored = read_le16(&data[at + size]);
    if (stored != 0 && stored != block_crc(&data[at], size)) {
      ++w.crcs_wrong;
    }
  }
  at += size + gap;
  return true;
}

// Walks the blocks from the start of `data`: 1, 2, then pairs of 3 and 4 as
// long as a block 3 follows.
walk walk_blocks(const std::vector<unsigned char>& data, std::size_t gap) {
  walk w;
  std::size_t at = 0;
  if (!take_block(data, at, disk_info_size, gap, "block 1", w)) {
    return w;
  }
  if (at >= data.size() || data[at] != 2) {
    w.refusal = "no block 2 after block 1";
    return w;
  }
  if (!take_block(data, at, 2, gap, "block 2", w)) {
    return w;
  }
  while (at < data.size() && data[at] == 3) {
    const std::string file = "file " + std::to_string(w.files + 1);
    if (!take_block(data, at, file_header_size, gap, "block 3 of " + file, w)) {
      return w;
    }
    const std::size_t length = read_le16(&w.blocks[w.blocks.size() - 3]);
    if (at >= data.size() || data[at] != 4) {
      w.refusal = "no block 4 after block 3 of " + file;
      return w;
    }
    if (!take_block(data, at, 1 + length, gap, "block 4 of " + file, w)) {
      return w;
    }
    ++w.files;
  }
  w.end = at;
  return w;
}

disk_info info_of(const std::vector<unsigned char>& block1) {
  disk_info info;
  info.maker = block1[0x0F];
  info.game_code.assign(block1.begin() + 0x10, block1.begin() + 0x13);
  info.version = block1[0x14];
  info.side = block1[0x15];
  info.disk = block1[0x16];
  std::copy(block1.begin() + 0x1F, block1.begin() + 0x22, info.made.begin());
  return info;
}

// The offset of the first byte other than zero in `data` from `from` on,
// else in the rest of the file past it.
std::optional<std::int64_t> first_nonzero(const std::vector<unsigned char>& data, std::size_t from,
                                          std::optional<std::int64_t> nonzero_beyond) {
  const auto found = std::find_if(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(),
                                  [](unsigned char byte) { return byte != 0; });
  if (found != data.end()) {
    return found - data.begin();
  }
  return nonzero_beyond;
}

}  // namespace

std::uint16_t block_crc(const unsigned char* block, std::size_t size) {
  std::uint16_t crc = 0;
  const auto add = [&crc](unsigned char byte) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0x8408 : crc >> 1);
    }
  };
  add(0x80);
  std::for_each(block, block + size, add);
  return crc;
}

disk_side read_disk_side(const std::vector<unsigned char>& head, std::int64_t file_size,
                         std::optional<std::int64_t> nonzero_beyond) {
  disk_side side;
  std::vector<unsigned char> data = head;
  std::int64_t size = file_size;
  if (data.size() >= fds_magic.size() &&
      std::equal(fds_magic.begin(), fds_magic.end(), data.begin())) {
    if (data.size() < fds_header_size) {
      side.refusal = "an FDS header cut short";
      return side;
    }
    if (data[4] > 1) {
      side.refusal = "a .fds image of " + std::to_string(data[4]) + " sides, not one side";
      return side;
    }
    side.had_header = true;
    data.erase(data.begin(), data.begin() + fds_header_size);
    size -= static_cast<std::int64_t>(fds_header_size);
    if (nonzero_beyond) {
      *nonzero_beyond -= static_cast<std::int64_t>(fds_header_size);
    }
  }
  if (data.empty()) {
    side.refusal = "no data";
    return side;
  }
  if (data.size() < 1 + verification.size() || data[0] != 1 ||
      !std::equal(verification.begin(), verification.end(), data.begin() + 1)) {
    side.refusal = "no block 1 (01 *NINTENDO-HVC*) at its start";
    return side;
  }
  walk w = walk_blocks(data, 0);
  // The QD layout has a CRC where the 65,500-byte layout has block 2; what
  // is refused then is said to be read in that layout.
  if (w.refusal == "no block 2 after block 1" && data.size() > disk_info_size + crc_size &&
      data[disk_info_size + crc_size] == 2) {
    w = walk_blocks(data, crc_size);
    side.qd = true;
  }
  const std::string layout = side.qd ? "in the QD layout, " : "";
  if (!w.refusal.empty()) {
    side.refusal = layout + w.refusal;
    return side;
  }
  if (w.blocks.size() > side_size) {
    side.refusal = layout + "blocks of " + std::to_string(w.blocks.size()) +
                   " bytes, more than a side's " + std::to_string(side_size);
    return side;
  }
  side.info = info_of(w.blocks);
  side.files = w.files;
  side.crcs_left_out = w.crcs;
  side.crcs_wrong = w.crcs_wrong;
  side.found_size = size;
  if (!side.qd && size <= static_cast<std::int64_t>(side_size)) {
    // The layout itself: every byte kept where it stands.
    side.bytes = std::move(data);
  } else if (const std::optional<std::int64_t> nonzero =
                 first_nonzero(data, w.end, nonzero_beyond)) {
    const auto header = static_cast<std::int64_t>(side.had_header ? fds_header_size : 0);
    side.refusal = layout + "bytes other than zero past its last block, from byte " +
                   std::to_string(*nonzero + header);
    return side;
  } else {
    side.bytes = std::move(w.blocks);
  }
  side.bytes.resize(side_size, 0);
  return side;
}

}  // namespace trellim
