#include "shell_words.h"

#include <gtest/gtest.h>

#include <string>

namespace trellim {
namespace {

// Each shell's words for the names and numbers people give: what each rule
// would get wrong is a word split in two, a character the shell takes for
// itself, or a quote left unbalanced.
TEST(shell_words, each_shell_gets_one_argument_back) {
  struct row {
    const char* what;
    std::string word;
    std::string sh;
    std::string cmd;
  };
  const row rows[] = {
      {"plain", "game", "game", "game"},
      {"a path", "C:\\sets\\game.prm", "'C:\\sets\\game.prm'", "C:\\sets\\game.prm"},
      {"a POSIX path", "roms/game-1.prm", "roms/game-1.prm", "roms/game-1.prm"},
      {"a blank", "my game", "'my game'", "\"my game\""},
      {"a Windows path with blanks", "C:\\my sets\\my game", "'C:\\my sets\\my game'",
       R"("C:\my sets\my game")"},
      {"a single quote", "it's", "'it'\\''s'", "\"it's\""},
      {"a double quote", "4\"x", "'4\"x'", R"("4\"x")"},
      {"backslashes before a quote", "a\\\"b", "'a\\\"b'", R"("a\\\"b")"},
      {"a trailing backslash with a blank", "a b\\", "'a b\\'", R"("a b\\")"},
      {"'%'", "100% done", "'100% done'", R"("100"^%" done")"},
      {"'%' alone", "%", "%", R"(""^%"")"},
      {"'&'", "a&b", "'a&b'", "\"a&b\""},
      {"'$' and a backquote", "$x`y`", "'$x`y`'", "\"$x`y`\""},
      {"a tilde first", "~game", "'~game'", "\"~game\""},
      {"non-ASCII", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
       "'\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0'", "\"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\""},
      {"empty", "", "''", "\"\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(sh_word(r.word), r.sh);
    EXPECT_EQ(cmd_word(r.word), r.cmd);
  }
}

}  // namespace
}  // namespace trellim
