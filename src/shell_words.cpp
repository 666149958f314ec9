#include "shell_words.h"

#include <algorithm>

namespace trellim {

namespace {

bool plain(std::string_view word, std::string_view others) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [others](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.find(c) != std::string_view::npos;
  });
}

// `part` in double quotes as the C runtime reads them back.
std::string double_quoted(std::string_view part) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : part) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count as such only before a quote, where each is doubled.
      quoted.append(c == '"' ? backslashes + 1 : 0, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  return quoted.append(backslashes, '\\') + '"';
}

}  // namespace

std::string sh_word(std::string_view word) {
  if (plain(word, "_./:@+,=%-") && word.front() != '~') {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string cmd_word(std::string_view word) {
  if (plain(word, "_./:\\@+,-")) {
    return std::string(word);
  }
  // Each '%' between quoted parts: "100"^%" done".
  std::string quoted;
  std::string_view::size_type from = 0;
  for (std::string_view::size_type at = word.find('%'); at != std::string_view::npos;
       at = word.find('%', from)) {
    quoted += double_quoted(word.substr(from, at - from)) + "^%";
    from = at + 1;
  }
  return quoted + double_quoted(word.substr(from));
}

}  // namespace trellim
