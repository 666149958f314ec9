#include "string_table.h"

#include <array>

namespace trellim {

namespace {

// Appends what the rest of a string that starts at `at` stands for, and
// gives where the next rest starts. A byte's pair may hold bytes that stand
// for pairs again, each given its byte before them (so at most 255 deep);
// the stack holds what is still to be expanded, the next byte on top.
const char* append_rest(const string_table& table, const char* at, std::string& text) {
  std::array<unsigned char, 256> stack;
  for (; *at != '\0'; ++at) {
    std::size_t depth = 0;
    stack[depth++] = static_cast<unsigned char>(*at);
    while (depth > 0) {
      const unsigned char byte = stack[--depth];
      const unsigned char* pair = table.pairs[byte];
      if (pair[0] == 0) {
        text += static_cast<char>(byte);
      } else {
        stack[depth++] = pair[1];
        stack[depth++] = pair[0];
      }
    }
  }
  return at + 1;
}

}  // namespace

std::string listed_string(const string_table& table, std::size_t index) {
  const std::size_t first = index - index % string_table::string_step;
  const char* at = table.starts[first / string_table::string_step];
  std::string text;
  at = append_rest(table, at, text);
  for (std::size_t i = first + 1; i <= index; ++i) {
    text.resize(table.shared[i]);
    at = append_rest(table, at, text);
  }
  return text;
}

}  // namespace trellim
