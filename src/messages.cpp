#include "messages.h"

#include <string>

#include "platform.h"

namespace trellim::messages {

namespace {

// `text` with its first occurrence of `field` replaced by `value`.
std::string fill_in(std::string_view text, std::string_view field, std::string_view value) {
  std::string filled(text);
  const std::string::size_type at = filled.find(field);
  if (at != std::string::npos) {
    filled.replace(at, field.size(), value);
  }
  return filled;
}

}  // namespace

void print(std::string_view text) {
  platform::write_standard_output(text);
}

void print(std::string_view text, std::string_view name) {
  platform::write_standard_output(fill_in(text, "%s", name));
}

void print_report(std::string_view name, std::int64_t get_len) {
  // The count goes in first, so that a "%ld" in the name stays as it is.
  const std::string line = fill_in(report, "%ld", std::to_string(get_len));
  platform::write_standard_output(fill_in(line, "%s", name));
}

bool deliver() {
  return platform::finish_standard_output();
}

}  // namespace trellim::messages
