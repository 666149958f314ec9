#include "file_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace trellim {
namespace {

TEST(file_set_names, cut_one_prm_ending_regardless_of_case) {
  struct row {
    const char* pasofile;
    const char* base_name;
  };
  const row rows[] = {
      {"game.prm", "game"},
      {"game.PRM", "game"},
      {"game.Prm", "game"},
      {"game", "game"},
      {"GAME.PRM", "GAME"},    // the kept part keeps its case
      {".prm", ".prm"},        // four bytes are not cut
      {"x.prm", "x"},          // five are
      {"a.prm.prm", "a.prm"},  // only one ending
      {"game.prg", "game.prg"},
      {"gameprm", "gameprm"},  // the dot belongs to the ending
      {"dir.prm/game", "dir.prm/game"},
      {"dir/game.prm", "dir/game"},
      {"", ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(cut_prm_ending(r.pasofile), r.base_name) << r.pasofile;
  }
}

// The set a user may have meant by naming one of its files.
TEST(file_set_names, cut_the_ending_of_a_data_file_or_the_output) {
  struct row {
    const char* pasofile;
    std::optional<std::string> meant;
  };
  const row rows[] = {
      {"game.prg", "game"},
      {"game.chr", "game"},
      {"game.dka", "game"},
      {"game.dkd", "game"},
      {"game.NES", "game"},
      {"GAME.PRG", "GAME"},
      {"dir/game.Chr", "dir/game"},
      {"game.prm", std::nullopt},  // the parameter file names the set itself
      {"game", std::nullopt},
      {"game.dke", std::nullopt},
      {".prg", std::nullopt},  // nothing would be left
      {"gameprg", std::nullopt},
  };
  for (const row& r : rows) {
    EXPECT_EQ(cut_data_ending(r.pasofile), r.meant) << r.pasofile;
  }
}

TEST(file_set_names, suffixes) {
  const file_set_names names("GAME.PRM");
  EXPECT_EQ(names.base_name, "GAME");
  EXPECT_EQ(names.prm, "GAME.prm");
  EXPECT_EQ(names.prg, "GAME.prg");
  EXPECT_EQ(names.chr, "GAME.chr");
  EXPECT_EQ(names.disk[0], "GAME.dka");
  EXPECT_EQ(names.disk[1], "GAME.dkb");
  EXPECT_EQ(names.disk[2], "GAME.dkc");
  EXPECT_EQ(names.disk[3], "GAME.dkd");
  EXPECT_EQ(names.nes, "GAME.NES");
}

TEST(file_set_names, no_length_limit) {
  const std::string long_name = std::string(300, 'n');
  const file_set_names names(long_name + ".prm");
  EXPECT_EQ(names.base_name, long_name);
  EXPECT_EQ(names.nes, long_name + ".NES");
}

}  // namespace
}  // namespace trellim
