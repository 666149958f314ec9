// A whole collection at once: `trellim --all FOLDER` converts every set
// under a folder and its folders below (with --fix, repairs every image),
// each by the same run a command line of its own makes, in this process;
// one line a set on standard output, a summary at the end, and with
// --report a CSV of every set.
#pragma once

#include <string>
#include <string_view>

#include "command_line.h"

namespace trellim {

// Runs `given` (--all, and the options that go with it) after the banner
// and the checks of the options that cannot go together.
// Returns 0 when every set was converted or was already there, 1 when any
// failed; an interruption ends the process once the set in hand is done
// and the report written.
[[nodiscard]] int run_collection(const command_line& given);

// What a file is to a collection, by its name's ending, letter case aside.
enum class collection_file { other, parameter_file, data_file, image };
[[nodiscard]] collection_file kind_of_file(std::string_view name);

}  // namespace trellim
