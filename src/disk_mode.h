// Disk mode: a file set whose parameter line has 'D' at position 1 keeps its
// data in up to four disk files, A to D, in place of a program-data file.
#pragma once

#include <array>
#include <cstdio>

#include "file_set.h"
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

}  // namespace trellim
