// The command line: options before the names, then the set's name and its
// mapper number, the images to repair, or the folder of a collection.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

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
  // --fix: the names are images made before, whose headers are rebuilt (or
  // whose old disk layout becomes a .fds); the number may be left out and
  // is then "auto", and is given only with one image.
  bool fix = false;
  // --all: the name is a folder, every set (with --fix, every image) under
  // it converted (repaired) as one run of its own would.
  bool all = false;
  // --titles, --to OUT, --report FILE: with --all, the images named by
  // their titles, written under OUT, and a CSV report of every set.
  bool titles = false;
  const char* to = nullptr;
  const char* report = nullptr;
  // --dry-run: with --all or --fix, every line said, nothing written.
  bool dry_run = false;
  // The set, the images or the folder, as given.
  std::vector<const char*> names;
  const char* map_no = nullptr;  // null when left out
};

// Which form of the command the arguments are, for the usage line that
// fits a command line that is none: a set's conversion, --fix or --all.
enum class command_form { set, fix, all };

// Takes the options, each at most once and in any order (--to and --report
// each with the word after it), then the names and the number: a set and
// its number (the number may be left out with --fds); with --fix, one image
// and perhaps its number, or several images; with --all, one folder.
// Nothing when the arguments are not that (the usage applies); which
// options go together is the run's to say. `form` is set either way.
[[nodiscard]] std::optional<command_line> parse_command_line(int argc, const char* const* argv,
                                                             command_form& form);

// Whether `word`, after --fix and an image, is a mapper number rather than
// another image: "auto", or digits with an optional sign, dot and blanks
// around them (a number out of range is still a number, and is refused as
// one).
[[nodiscard]] bool looks_like_map_no(std::string_view word);

}  // namespace trellim
