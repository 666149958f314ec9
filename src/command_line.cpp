#include "command_line.h"

#include <string_view>

namespace trellim {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The flag that `option` names, or null.
bool* flag_of(command_line& given, std::string_view option) {
  return option == "--nes2"         ? &given.nes2
         : option == "--fds"        ? &given.fds
         : option == "--repeat-prg" ? &given.repeat_prg
         : option == "--fix"        ? &given.fix
         : option == "--all"        ? &given.all
         : option == "--titles"     ? &given.titles
         : option == "--dry-run"    ? &given.dry_run
                                    : nullptr;
}

// The option that takes the word after it which `option` names, or null.
const char** valued_option_of(command_line& given, std::string_view option) {
  return option == "--to" ? &given.to : option == "--report" ? &given.report : nullptr;
}

// The names and number after the options, for the form the options make.
bool take_names(command_line& given) {
  std::vector<const char*>& names = given.names;
  if (given.all) {
    return names.size() == 1;
  }
  if (given.fix) {
    // The last of two or more is the number where it looks like one; a
    // number beside several images is the run's to refuse.
    if (names.size() >= 2 && looks_like_map_no(names.back())) {
      given.map_no = names.back();
      names.pop_back();
    }
    return !names.empty();
  }
  if (names.size() == 2 || (names.size() == 1 && given.fds)) {
    given.map_no = names.size() == 2 ? names[1] : nullptr;
    names.resize(1);
    return true;
  }
  return false;
}

}  // namespace

bool looks_like_map_no(std::string_view word) {
  if (word == "auto") {
    return true;
  }
  std::string_view::size_type i = 0;
  while (i < word.size() && is_blank(word[i])) {
    ++i;
  }
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    ++i;
  }
  const std::string_view::size_type digits = i;
  while (i < word.size() && (is_digit(word[i]) || word[i] == '.')) {
    ++i;
  }
  if (i == digits || !is_digit(word[digits])) {
    return false;
  }
  while (i < word.size() && is_blank(word[i])) {
    ++i;
  }
  return i == word.size();
}

std::optional<command_line> parse_command_line(int argc, const char* const* argv,
                                               command_form& form) {
  command_line given;
  int at = 1;
  bool options_right = true;
  for (; at < argc && options_right; ++at) {
    const std::string_view option = argv[at];
    if (bool* const flag = flag_of(given, option)) {
      options_right = !*flag;
      *flag = true;
    } else if (const char** const value = valued_option_of(given, option)) {
      options_right = *value == nullptr && at + 1 < argc;
      *value = at + 1 < argc ? argv[++at] : nullptr;
    } else {
      break;
    }
  }
  form = given.all ? command_form::all : given.fix ? command_form::fix : command_form::set;
  if (!options_right) {
    return std::nullopt;
  }
  given.names.assign(argv + at, argv + argc);
  if (!take_names(given)) {
    return std::nullopt;
  }
  return given;
}

}  // namespace trellim
