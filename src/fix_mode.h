// Repairing an image made before: `trellim --fix IMAGE [N|auto]`. A
// cartridge image's data is looked up in the lists as a set's would be, and
// its header is rebuilt as a conversion of that set would build it; the data
// never changes and never moves, and the image is replaced whole, or left as
// it was when its header is already right. An image in the old disk layout
// becomes IMAGE's name with ".fds", every side read as --fds reads a disk
// file.
#pragma once

#include <cstdint>

#include "run_state.h"

namespace trellim {

// The largest image --fix reads: every byte is held in memory, and no
// header counts more than this.
inline constexpr std::int64_t fixed_image_limit = std::int64_t{128} << 20;

// Repairs the image that `state.pasofile` names with the mapper number
// `map_no` as given ("auto" for the lists'). Prints the report and returns
// the exit status.
[[nodiscard]] int fix_image(run_state& state, const char* map_no);

}  // namespace trellim
