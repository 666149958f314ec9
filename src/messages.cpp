/*
 * Fills values into message texts and sends the result either to the platform's standard output or
 * error or, while a capture lives, into that capture's strings. One file-wide pointer decides: the
 * capture's constructor sets it and its destructor clears it, so callers print the same way in
 * both cases.
 */
#include "messages.h"

#include <string>

#include "platform.h"

namespace trellim::messages {

namespace {

// `text` with each "%s" or "%ld" replaced by the next of `values`. Only the
// text is searched, never a value filled in.
std::string fill_in(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size() + 64);
  const std::string_view* value = values.begin();
  std::string_view::size_type done = 0;
  // Ends once the values run out, so fields left over go out as written; a '%' that starts no
  // field stays too.
  for (auto mark = text.find('%'); mark != std::string_view::npos && value != values.end();
       mark = text.find('%', mark + 1)) {
    const std::string_view rest = text.substr(mark);
    const std::string_view::size_type field = rest.starts_with("%s")    ? 2
                                              : rest.starts_with("%ld") ? 3
                                                                        : 0;
    if (field != 0) {
      out.append(text.substr(done, mark - done)).append(*value++);
      done = mark + field;
      // The loop searches from mark + 1, which is now done: in "%s%s" the first field gives done 2
      // and mark 1, and the second is found at 2.
      mark = done - 1;
    }
  }
  return out.append(text.substr(done));
}

capture* capturing = nullptr;

}  // namespace

capture::capture() {
  capturing = this;
}

capture::~capture() {
  capturing = nullptr;
}

std::string filled(std::string_view text, std::initializer_list<std::string_view> values) {
  return fill_in(text, values);
}

void print(std::string_view text, std::initializer_list<std::string_view> values) {
  if (capturing != nullptr) {
    capturing->report.append(fill_in(text, values));
    return;
  }
  platform::write_standard_output(fill_in(text, values));
}

void print_report(std::string_view name, std::int64_t get_len) {
  print(report, {name, std::to_string(get_len)});
}

void advise(std::string_view text, std::initializer_list<std::string_view> values) {
  if (capturing != nullptr) {
    capturing->advice.append(fill_in(text, values));
    return;
  }
  platform::write_standard_error(fill_in(text, values));
}

bool deliver() {
  // Captured text stays in memory, so the platform is not asked to finish anything.
  return capturing != nullptr || platform::finish_standard_output();
}

}  // namespace trellim::messages
