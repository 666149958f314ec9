#include "known_disks.h"

#include "known_cartridges.h"

namespace trellim {

namespace {

// Whether the serial names `game_code`: one of its comma-separated parts
// has the code right after its '-' ("FMC-ZEL", "FSC-TDRE", "PNF-DRC (...)").
bool serial_names(std::string_view serial, std::string_view game_code) {
  while (!serial.empty()) {
    const std::size_t comma = serial.find(',');
    const std::string_view part = serial.substr(0, comma);
    const std::size_t dash = part.find('-');
    if (dash != std::string_view::npos && part.substr(dash + 1, game_code.size()) == game_code) {
      return true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    serial.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

known_disk describe_disk(std::size_t index) {
  return {listed_string(disk_list::titles, index), listed_string(disk_list::serials, index),
          static_cast<std::size_t>(disk_list::sides[index] & 7U),
          (disk_list::sides[index] & 8U) != 0};
}

std::optional<known_disk> find_known_disk(std::uint32_t crc, std::size_t sides) {
  // Some three hundred entries: a look at each costs less than a sorted
  // index would take room.
  for (std::size_t index = 0; index < disk_list::count; ++index) {
    if (disk_list::crc[index] == crc && (disk_list::sides[index] & 7U) == sides) {
      return describe_disk(index);
    }
  }
  return std::nullopt;
}

std::vector<known_disk> disks_with_game_code(std::string_view game_code) {
  std::vector<known_disk> found;
  if (game_code.size() != 3) {
    return found;
  }
  for (std::size_t index = 0; index < disk_list::count; ++index) {
    if (serial_names(listed_string(disk_list::serials, index), game_code)) {
      known_disk disk = describe_disk(index);
      if (found.empty() || found.back().title != disk.title) {
        found.push_back(std::move(disk));
      }
    }
  }
  return found;
}

}  // namespace trellim
