#include "command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace trellim {
namespace {

// A command line as the tests write it: the options and names, no program
// name. What parse_command_line made of it, as one line of text: each
// option set, the names, and the number; "usage F" where it is none, F the
// form whose usage fits.
std::string parsed(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"trellim"};
  argv.insert(argv.end(), args.begin(), args.end());
  command_form form = command_form::set;
  const std::optional<command_line> given =
      parse_command_line(static_cast<int>(argv.size()), argv.data(), form);
  const char* const form_name = form == command_form::all   ? "all"
                                : form == command_form::fix ? "fix"
                                                            : "set";
  if (!given) {
    return std::string("usage ") + form_name;
  }
  std::string out;
  for (const auto& [set, name] :
       {std::pair{given->nes2, "nes2"}, std::pair{given->fds, "fds"},
        std::pair{given->repeat_prg, "repeat"}, std::pair{given->fix, "fix"},
        std::pair{given->all, "all"}, std::pair{given->titles, "titles"},
        std::pair{given->dry_run, "dry"}}) {
    if (set) {
      out.append(name).append(" ");
    }
  }
  if (given->to != nullptr) {
    out.append("to=").append(given->to).append(" ");
  }
  if (given->report != nullptr) {
    out.append("report=").append(given->report).append(" ");
  }
  out.append("[");
  for (const char* name : given->names) {
    out.append(out.back() == '[' ? "" : " ").append(name);
  }
  out.append("]");
  if (given->map_no != nullptr) {
    out.append(" ").append(given->map_no);
  }
  return out;
}

// Each form of the command, and what makes a command line none: a set and
// its number, --fix with one image and perhaps a number or several images,
// --all with one folder and its options in any order.
TEST(command_line, forms_and_their_names) {
  struct row {
    std::vector<const char*> args;
    const char* expected;
  };
  const row rows[] = {
      {{"game", "4"}, "[game] 4"},
      {{"--nes2", "--repeat-prg", "game", "auto"}, "nes2 repeat [game] auto"},
      {{"--fds", "disk"}, "fds [disk]"},
      {{"--fds", "disk", "0"}, "fds [disk] 0"},
      {{"game"}, "usage set"},
      {{"game", "4", "x"}, "usage set"},
      // An option given twice, or a name between options, makes no command.
      {{"--nes2", "--nes2", "game", "4"}, "usage set"},
      {{"--fix", "--fix", "a.nes"}, "usage fix"},
      {{"--fix", "a.nes"}, "fix [a.nes]"},
      {{"--fix", "a.nes", "4"}, "fix [a.nes] 4"},
      {{"--fix", "a.nes", " 4.1 "}, "fix [a.nes]  4.1 "},
      {{"--fix", "a.nes", "auto"}, "fix [a.nes] auto"},
      {{"--fix", "a.nes", "-1"}, "fix [a.nes] -1"},
      {{"--fix", "a.nes", "b.nes"}, "fix [a.nes b.nes]"},
      {{"--fix", "a.nes", "4.nes", "c.nes"}, "fix [a.nes 4.nes c.nes]"},
      // A number after several images is taken as one, for the run to
      // refuse.
      {{"--fix", "a.nes", "b.nes", "4"}, "fix [a.nes b.nes] 4"},
      {{"--dry-run", "--fix", "a.nes"}, "fix dry [a.nes]"},
      {{"--fix"}, "usage fix"},
      {{"--all", "games"}, "all [games]"},
      {{"--nes2", "--all", "--titles", "--to", "out", "--report", "r.csv", "--dry-run", "games"},
       "nes2 all titles dry to=out report=r.csv [games]"},
      {{"--report", "r.csv", "--all", "--fix", "games"}, "fix all report=r.csv [games]"},
      {{"--all", "games", "4"}, "usage all"},
      {{"--all"}, "usage all"},
      {{"--all", "--to"}, "usage all"},
      {{"--all", "--to", "a", "--to", "b", "games"}, "usage all"},
      // --to takes the word after it, whatever it looks like.
      {{"--all", "--to", "--titles", "games"}, "all to=--titles [games]"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    EXPECT_EQ(parsed(r.args), r.expected);
  }
}

TEST(command_line, a_number_after_an_image_looks_like_one) {
  for (const char* number : {"0", "4", "255", "4095.15", " +4 ", "-1", "300", "1.2.3", "auto"}) {
    EXPECT_TRUE(looks_like_map_no(number)) << number;
  }
  for (const char* image : {"4.nes", "a", "", " ", "+", ".5", "AUTO", "4 4", "0x4"}) {
    EXPECT_FALSE(looks_like_map_no(image)) << image;
  }
}

}  // namespace
}  // namespace trellim
