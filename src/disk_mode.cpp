#include "disk_mode.h"

#include <cstddef>
#include <utility>

namespace trellim {

void find_disk_files(const file_set_names& names, disk_files& disks, ines_header& nes_header) {
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    disks.stream[i] = open_input(names.disk[i]);
    if (disks.stream[i]) {
      nes_header.add_disk_file();
    }
  }
}

bool copy_disk_files(const file_set_names& names, disk_files& disks, std::FILE* output) {
  // The streams themselves say which files were found, so a gap (B without
  // A, say) copies exactly the files that opened and never one that did not.
  bool copied = true;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    if (disks.stream[i]) {
      copied = copy_file_data(std::move(disks.stream[i]), names.disk[i], output) && copied;
    }
  }
  return copied;
}

}  // namespace trellim
