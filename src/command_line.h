// The command line of a conversion: options before the set's name, the
// name, and the mapper number.
#pragma once

#include <optional>

namespace trellim {

struct command_line {
  // --nes2: a NES 2.0 header, the number up to 4095 with a submapper.
  bool nes2 = false;
  // --fds: a disk set into a .fds image; the number may be left out and
  // changes nothing.
  bool fds = false;
  // --repeat-prg: 8 KiB of program data written twice, so that the image
  // holds the 16 KiB its header counts.
  bool repeat_prg = false;
  // --fix: the name is an image made before, whose header is rebuilt (or
  // whose old disk layout becomes a .fds); the number may be left out and
  // is then "auto".
  bool fix = false;
  const char* pasofile = nullptr;
  const char* map_no = nullptr;  // null when left out (with --fds or --fix only)
};

// Takes the options, each at most once and in any order, then the set's
// name and its number. Nothing when the arguments are not that (the usage
// applies); which options go together is the run's to say.
[[nodiscard]] std::optional<command_line> parse_command_line(int argc, const char* const* argv);

}  // namespace trellim
