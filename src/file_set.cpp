/*
 * Derives a set's base name from the name given and appends each suffix to it, while a separate
 * function recovers a base name from a data or output file's name, both resting on one suffix
 * test.
 */
#include "file_set.h"

#include <algorithm>
#include <iterator>

namespace trellim {

namespace {

// Whether `name`, longer than `ending`, ends in it, without regard to ASCII
// letter case; `ending` is lower case.
bool ends_in(std::string_view name, std::string_view ending) {
  // Equal length fails too, so a cut never leaves an empty name, and the subtraction below cannot
  // wrap.
  if (name.size() <= ending.size()) {
    return false;
  }
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    const char c = tail[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != ending[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string cut_prm_ending(std::string_view pasofile) {
  constexpr std::string_view ending = ".prm";
  if (ends_in(pasofile, ending)) {
    pasofile.remove_suffix(ending.size());
  }
  return std::string(pasofile);
}

std::optional<std::string> cut_data_ending(std::string_view pasofile) {
  // Only the name's letters are lowered before comparing, so an entry with a capital would never
  // match: ".nes" here finds "game.NES".
  static constexpr std::string_view endings[] = {".prg", ".chr", ".dka", ".dkb",
                                                 ".dkc", ".dkd", ".nes"};
  const auto* const ending =
      std::find_if(std::begin(endings), std::end(endings),
                   [pasofile](std::string_view e) { return ends_in(pasofile, e); });
  if (ending == std::end(endings)) {
    return std::nullopt;
  }
  return std::string(pasofile.substr(0, pasofile.size() - ending->size()));
}

// base_name is declared first in the struct and so initialized first; the other members read it.
file_set_names::file_set_names(std::string_view pasofile)
    : base_name(cut_prm_ending(pasofile)),
      prm(base_name + ".prm"),
      prg(base_name + ".prg"),
      chr(base_name + ".chr"),
      disk{base_name + ".dka", base_name + ".dkb", base_name + ".dkc", base_name + ".dkd"},
      nes(base_name + ".NES"),
      fds(base_name + ".fds") {}

}  // namespace trellim
