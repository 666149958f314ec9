// Repairing an image made before: `trellim --fix IMAGE [N|auto]`. A
// cartridge image's data is looked up in the lists as a set's would be, and
// its header is rebuilt as a conversion of that set would build it; the data
// never changes and never moves, and the image is replaced whole, or left as
// it was when its header is already right. An image in the old disk layout
// becomes IMAGE's name with ".fds", every side read as --fds reads a disk
// file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "run_state.h"

namespace trellim {

// The largest image --fix reads: every byte is held in memory, and no
// header counts more than this.
inline constexpr std::int64_t fixed_image_limit = std::int64_t{128} << 20;

// Repairs the image that `state.pasofile` names with the mapper number
// `map_no` as given ("auto" for the lists'). Prints the report and returns
// the exit status.
[[nodiscard]] int fix_image(run_state& state, const char* map_no);

// --fix of every image `given` names, each with its report as a run of its
// own would print it; several end with a summary. With --dry-run, nothing
// is written. `plan` is a collection's, or null. Returns the worst status.
[[nodiscard]] int fix_images(const command_line& given, const output_plan* plan);

// The .fds an old disk image `image` becomes: its name with ".fds" in place
// of its last ending.
[[nodiscard]] std::string fixed_fds_name(const std::string& image);

// What --fix would find of the image `name` whose bytes are `image`, before
// it runs: the message it would stop at (filled in, empty where it would go
// on), whether it is an old disk image, and what the lists know of its
// data.
struct image_look_up {
  std::string stops_with;
  bool disk = false;
  std::optional<known_cartridge> known;
  std::optional<known_dump> dump;
};
[[nodiscard]] image_look_up look_up_image(const std::vector<unsigned char>& image,
                                          const std::string& name);

}  // namespace trellim
