// What the folder of a set that is not there holds instead: the set's own
// data files without its parameter file, or other sets of a similar name.
// For advice only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_set.h"

namespace trellim {

// The first of the set's data files (program, character, disk A to D) that
// is there, by the name the run built; empty when none is.
[[nodiscard]] std::string data_file_found(const file_set_names& names);

// Of `entries` (names in a folder), the parameter files (".prm" in any
// letter case) whose base name is like `base`: the same but for letter
// case, or one to two letters added, dropped or changed (for a base of at
// least four letters). At most five, in the order of `entries`' sorting.
[[nodiscard]] std::vector<std::string> similar_sets(std::string_view base,
                                                    const std::vector<std::string>& entries);

// similar_sets() of the folder of `names`, each with that folder part.
[[nodiscard]] std::vector<std::string> similar_sets_here(const file_set_names& names);

}  // namespace trellim
