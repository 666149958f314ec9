#include "disk_mode.h"

#include <cstddef>
#include <utility>

#include "messages.h"

namespace trellim {

bool find_disk_files(const file_set_names& names, disk_files& disks, ines_header& nes_header) {
  bool any_found = false;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    opened_input disk = open_input(names.disk[i]);
    if (disk.status == platform::open_status::cannot_be_read) {
      // Passing over it would move the later files up and give the image a
      // wrong layout.
      messages::print(messages::cannot_be_read, names.disk[i]);
      return false;
    }
    if (disk.status == platform::open_status::opened) {
      disks.stream[i] = std::move(disk.file);
      nes_header.add_disk_file();
      any_found = true;
    }
  }
  if (!any_found) {
    messages::print(messages::not_found, names.disk[0]);
  }
  return any_found;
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
