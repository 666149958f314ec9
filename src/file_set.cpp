#include "file_set.h"

namespace trellim {

std::string cut_prm_ending(std::string_view pasofile) {
  constexpr std::string_view ending = ".prm";
  if (pasofile.size() > ending.size()) {
    const std::string_view tail = pasofile.substr(pasofile.size() - ending.size());
    bool same = true;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      const char c = tail[i];
      const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      same = same && lower == ending[i];
    }
    if (same) {
      pasofile.remove_suffix(ending.size());
    }
  }
  return std::string(pasofile);
}

file_set_names::file_set_names(std::string_view pasofile)
    : base_name(cut_prm_ending(pasofile)),
      prm(base_name + ".prm"),
      prg(base_name + ".prg"),
      chr(base_name + ".chr"),
      disk{base_name + ".dka", base_name + ".dkb", base_name + ".dkc", base_name + ".dkd"},
      nes(base_name + ".NES") {}

}  // namespace trellim
