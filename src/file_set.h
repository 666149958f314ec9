// The names of one file set: the common base name and the names built from
// it by appending a suffix. Names have no length limit and are handed to the
// file system exactly as built; no folder part is added or removed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trellim {

// The base name from the first argument: a final ".prm", compared without
// regard to ASCII letter case, is cut once, but only from a name longer than
// four bytes. The kept part keeps its case.
std::string cut_prm_ending(std::string_view pasofile);

// When `pasofile` ends in the ending of one of a set's data files or of the
// output (".prg", ".chr", ".dka" to ".dkd", ".NES", in any letter case), the
// name without it: the set that the user may have meant. Else nothing.
std::optional<std::string> cut_data_ending(std::string_view pasofile);

struct file_set_names {
  explicit file_set_names(std::string_view pasofile);

  std::string base_name;
  std::string prm;                  // parameter file
  std::string prg;                  // program-data file
  std::string chr;                  // character-data file
  std::array<std::string, 4> disk;  // disk files A to D
  std::string nes;                  // output file
  std::string fds;                  // output file of a disk set with --fds
};

}  // namespace trellim
