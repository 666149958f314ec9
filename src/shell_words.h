// Words of a command as a shell takes them, so that a command the advice
// prints works when it is copied as it stands: a name with blanks, quotes,
// '%' or '&' in it stays one argument and reaches trellim unchanged.
// Nothing here does I/O; which shell's rules apply is the platform's to say
// (platform::shell_word).
#pragma once

#include <string>
#include <string_view>

namespace trellim {

// `word` as POSIX sh takes it: as it is where every byte is a letter, a
// digit or one of "_./:@+,=%-" (and it does not start with '~'), else in
// single quotes, each single quote in it written '\''. An empty word is ''.
[[nodiscard]] std::string sh_word(std::string_view word);

// `word` as cmd.exe passes it to a program whose C runtime splits its
// command line: as it is where every byte is a letter, a digit or one of
// "_./:\\@+,-", else in double quotes, a double quote in it written \" and
// the backslashes before it (or before the closing quote) doubled; each '%'
// stands outside the quotes, escaped as ^%, so that cmd expands no
// variable. An empty word is "".
[[nodiscard]] std::string cmd_word(std::string_view word);

}  // namespace trellim
