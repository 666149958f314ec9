// Disk mode: a file set whose parameter line has 'D' at position 1 keeps its
// data in up to four disk files, A to D, in place of a program-data file.
// By default they are copied as they are behind an iNES header; with --fds
// each is read as a disk side and written into a .fds image.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "crc32.h"
#include "disk_side.h"
#include "file_set.h"
#include "known_disks.h"
#include "nes_header.h"
#include "transfer.h"

namespace trellim {

// The disk streams A to D, each empty when that file could not be opened.
// They alone say which disk files were found, so there is no separate count
// to keep in step with them.
struct disk_files {
  std::array<input_file, 4> stream;
};

// Tries the disk files in the order A to D. Each one that opens is kept and
// counts 4 in header byte 4, whatever its size; one that does not exist is
// passed over without a message. Returns false, after printing why, when the
// run cannot go on: a disk file is there but cannot be read, or none of the
// four exists.
[[nodiscard]] bool find_disk_files(const file_set_names& names, disk_files& disks,
                                   ines_header& nes_header);

// Copies every disk file that was found, in the order A to D, each with its
// report line, and closes it. Returns false if any copy failed.
[[nodiscard]] bool copy_disk_files(const file_set_names& names, disk_files& disks,
                                   std::FILE* output);

// The sides of a disk set as read for a .fds image: one for each disk file
// found, with the size of its file.
struct disk_sides {
  std::array<std::optional<disk_side>, 4> side;
  std::array<std::int64_t, 4> file_size{};
  // The sides the image holds: up to the last one found, so that each
  // stays in its place.
  [[nodiscard]] std::size_t count() const;
};

// Reads each disk file found as a side, leaving its stream at its start.
// Returns false after printing the message that ends the run: a file that
// cannot be read, or one that is not a disk side.
[[nodiscard]] bool read_disk_sides(const file_set_names& names, disk_files& disks,
                                   disk_sides& sides);

// Writes the .fds header and every side in its place, each side found with
// its report line and what reading it changed, a missing one as an
// unformatted side; advises on block 1's numbers and wrong CRCs. The CRC-32
// of the sides is added to `checksum`. Returns false when a write failed.
[[nodiscard]] bool write_fds_sides(const file_set_names& names, const disk_sides& sides,
                                   std::FILE* output, crc32& checksum);

// What the lists and block 1 say of a disk set: the disk the list of disks
// knows; else block 1 of the first side ("maker $01   game ZEL   version 0
// disk 1 side A   made 1986-02-21") and the listed disks whose serial has
// its game code ("TITLE (SERIAL) or ..."); or, for a set --fds would
// refuse, the file and what was found.
struct disk_set_description {
  std::optional<known_disk> known;
  std::string block1;
  std::string probably;
  std::string refused_file;
  std::string refusal;
};

// The CRC-32 of the sides as a .fds holds them, one after the other.
[[nodiscard]] std::uint32_t sides_crc(const disk_sides& sides);

// The description of `sides` whose CRC-32 is `crc`.
[[nodiscard]] disk_set_description describe_sides(const disk_sides& sides, std::uint32_t crc);

// Reads each disk file found as a side, leaving its stream at its start,
// and describes the set.
[[nodiscard]] disk_set_description describe_disk_set(const file_set_names& names,
                                                     disk_files& disks);

// A listed disk's serial, or "none in the list".
[[nodiscard]] std::string serial_text(const known_disk& disk);

// The report's lines that name the disk: the list's entry for the sides'
// CRC-32, or what block 1 of the first side says and the listed disks its
// game code names. Returns the description they were made from.
disk_set_description report_disk(const disk_sides& sides, std::uint32_t crc);

// A disk set converted as it is: advice that emulators take a .fds, with
// the command, and the disk the list knows, where the files read as sides.
// The streams are left at their start.
void advise_on_disk_set(const file_set_names& names, std::string_view pasofile, disk_files& disks);

}  // namespace trellim
