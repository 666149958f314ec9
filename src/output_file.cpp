#include "output_file.h"

#include <algorithm>
#include <optional>

namespace trellim {

output_file::~output_file() {
  if (pending_) {
    platform::discard_output(stream_);
  }
}

bool output_file::create_for(const std::string& name,
                             const std::vector<platform::file_identity>& inputs) {
  std::string target;
  std::optional<platform::file_identity> identity;
  const platform::output_place place = platform::find_output(name, target, identity);
  if (place != platform::output_place::none && place != platform::output_place::writable) {
    return false;
  }
  // Replacing an input would destroy the data being converted.
  if (identity && std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) {
    return false;
  }
  stream_ = platform::create_output(target, place == platform::output_place::writable);
  pending_ = stream_ != nullptr;
  return pending_;
}

bool output_file::close() {
  std::FILE* const closing = stream_;
  stream_ = nullptr;
  return platform::close_output(closing);
}

bool output_file::commit() {
  pending_ = !platform::commit_output();
  return !pending_;
}

}  // namespace trellim
