#include "command_line.h"

#include <string_view>

namespace trellim {

std::optional<command_line> parse_command_line(int argc, const char* const* argv) {
  command_line given;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string_view option = argv[at];
    bool* const flag = option == "--nes2"         ? &given.nes2
                       : option == "--fds"        ? &given.fds
                       : option == "--repeat-prg" ? &given.repeat_prg
                       : option == "--fix"        ? &given.fix
                                                  : nullptr;
    if (flag == nullptr || *flag) {
      break;
    }
    *flag = true;
  }
  const int left = argc - at;
  if (left == 2 || (left == 1 && (given.fds || given.fix))) {
    given.pasofile = argv[at];
    given.map_no = left == 2 ? argv[at + 1] : nullptr;
    return given;
  }
  return std::nullopt;
}

}  // namespace trellim
