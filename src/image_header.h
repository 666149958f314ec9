// An iNES or NES 2.0 image as another program, or an earlier run, wrote it:
// its header read back field by field, where its data lies, the sides of an
// old disk image, and what a header rebuilt for it changes. Nothing here
// does I/O.
//
// The header's layout is the one nes_header.h gives. Read back as the
// NESdev wiki's "Detecting NES 2.0" says: byte 7's bits 2 and 3 at 0b10 mark
// NES 2.0, where the sizes it counts (byte 9's high bits with them) fit the
// image; where they do not, it is an iNES header that a signature filled,
// as is any header whose bits 2 and 3 are 0b01 or 0b11, or whose bytes 12
// to 15 are not zero ("DiskDude!", "(c)Ninja!"): then bytes 7 to 15 hold
// nothing iNES defines but byte 7's mapper bits. In a clean iNES header
// (bits 2 and 3 zero, bytes 12 to 15 zero), iNES 1.0 defines byte 7 bit 0
// (Vs. System) and bit 1 (PlayChoice-10), byte 8 (work RAM in 8 KiB units)
// and byte 9 bit 0 (PAL); the rest of bytes 7 to 15 is unused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nes_header.h"

namespace trellim {

inline constexpr std::size_t trainer_size = 512;

// A header read back.
struct image_header {
  ines_header::bytes_type bytes{};
  bool nes2 = false;
  // The mapper number as an emulator reads it: bytes 6 and 7 (and 8 in NES
  // 2.0), whatever fills the rest of byte 7.
  std::uint16_t map_no = 0;
  std::uint8_t submapper = 0;  // NES 2.0
  // The data the header counts, in bytes; none where a NES 2.0 size is
  // beyond any file.
  std::optional<std::int64_t> prg_size;
  std::optional<std::int64_t> chr_size;
  bool vertical = false;     // byte 6 bit 0
  bool battery = false;      // bit 1
  bool trainer = false;      // bit 2: 512 bytes between the header and the data
  bool four_screen = false;  // bit 3
  // iNES: whether the header is clean, so that iNES 1.0's own fields below
  // hold what they say; in a header a signature filled they are all unset.
  bool clean_ines = false;
  bool vs_system = false;    // byte 7 bit 0
  bool playchoice = false;   // byte 7 bit 1
  std::uint8_t prg_ram = 0;  // byte 8: work RAM in 8 KiB units, 0 for not said
  bool pal = false;          // byte 9 bit 0
  // iNES: whether bytes 7 to 15 hold anything beyond the mapper's bits and
  // iNES 1.0's own fields.
  bool unused_bytes = false;
};

// The header at the start of `image` (the whole image, whose size tells a
// NES 2.0 header from a signature), or nothing when the image is shorter
// than a header or does not start with "NES" and 0x1A.
[[nodiscard]] std::optional<image_header> read_image_header(
    const std::vector<unsigned char>& image);
// The same for a header `bytes` at the start of an image of `image_size`
// bytes.
[[nodiscard]] std::optional<image_header> read_image_header(const ines_header::bytes_type& bytes,
                                                            std::size_t image_size);

// Where the data starts: after the header and, where it says so, the
// trainer.
[[nodiscard]] inline std::size_t data_offset(const image_header& header) {
  return nes_header_size + (header.trainer ? trainer_size : 0);
}

// What changed from `before` to `after`, a field a line, each "FIELD OLD ->
// NEW": "mapper 68 -> 4", "mirroring horizontal -> vertical", "program data
// 131072 -> 262144 bytes", "bytes 7 to 15 "DiskDude!" (44 69 ...) -> 00 00
// ...". Empty when the two are the same.
[[nodiscard]] std::vector<std::string> header_changes(const image_header& before,
                                                      const image_header& after);

// The sides of an image in the layout the default run gives a disk set, as
// other tools of the time wrote it too: an iNES header whose byte 4 counts
// 4 for each side, any character data that byte 5 counts, then the sides
// one after the other, each as its disk file held it. Each side is the
// offset and length of its bytes in the image.
struct old_disk_side {
  std::size_t offset = 0;
  std::size_t size = 0;
};

// Whether `image` is in that layout: byte 4 counts 4 to 16 in steps of 4,
// and a disk's block 1 ("\x01*NINTENDO-HVC*") starts right after the
// character data, or 16 bytes after it behind a disk file's own header
// ("FDS" and 0x1A, which a disk file may carry and the layout copies). Then
// its sides: split in equal parts of a side's usual size where that fits
// the byte 4's count; else one side for each 4 byte 4 counts: all that
// follows for one, at each block 1 for more. An empty vector where it is in
// the layout but the sides cannot be told apart that way; nothing where it
// is not a disk image at all.
[[nodiscard]] std::optional<std::vector<old_disk_side>> find_old_disk_sides(
    const std::vector<unsigned char>& image, const image_header& header);

}  // namespace trellim
