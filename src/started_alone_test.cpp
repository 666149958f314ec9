#include "started_alone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trellim {
namespace {

using runs = std::vector<std::vector<std::string>>;

// Files dropped on the program, as Explorer passes them: whole paths,
// several files of one set, any letter case.
TEST(started_alone, dropped_files_make_one_run_a_set) {
  struct row {
    const char* what;
    std::vector<std::string> dropped;
    runs expected;
  };
  const row rows[] = {
      {"nothing dropped", {}, {}},
      {"a parameter file", {"C:\\my sets\\game.prm"}, {{"C:\\my sets\\game.prm", "auto"}}},
      {"every file of a set",
       {"C:\\s\\GAME.PRG", "C:\\s\\game.prm", "C:\\s\\Game.chr"},
       {{"C:\\s\\GAME", "auto"}}},
      {"a disk file", {"C:\\s\\disk.dkb"}, {{"--fds", "C:\\s\\disk"}}},
      {"an image made before", {"C:\\s\\old.NES"}, {{"--fix", "C:\\s\\old.NES"}}},
      {"two sets", {"a.prm", "b.prg"}, {{"a.prm", "auto"}, {"b", "auto"}}},
      {"files of no set", {"readme.txt", "C:\\s\\x.txt"}, {}},
      {"a folder", {"C:\\games"}, {{"--all", "C:\\games"}}},
      {"a folder and a set",
       {"C:\\games", "C:\\s\\a.prm", "c:\\GAMES"},
       {{"--all", "C:\\games"}, {"C:\\s\\a.prm", "auto"}}},
      // A folder named like a set's file is a folder all the same.
      {"a folder named game.prm", {"C:\\games\\game.prm"}, {{"--all", "C:\\games\\game.prm"}}},
  };
  const auto is_folder = [](const std::string& name) {
    return name == "C:\\games" || name == "c:\\GAMES" || name == "C:\\games\\game.prm";
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(dropped_runs(r.dropped, is_folder), r.expected);
  }
}

}  // namespace
}  // namespace trellim
