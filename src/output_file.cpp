#include "output_file.h"

#include "platform.h"

namespace trellim {

output_file::~output_file() {
  if (stream_ != nullptr) {
    (void)std::fclose(stream_);
  }
  if (!temp_name_.empty() && !committed_) {
    platform::remove_guarded_file(temp_name_.c_str());
  }
}

bool output_file::create_for(const std::string& name) {
  const platform::output_place place = platform::find_output(name, target_);
  if (place == platform::output_place::folder || place == platform::output_place::not_writable) {
    return false;
  }
  const char* const model = place == platform::output_place::writable ? target_.c_str() : nullptr;
  const std::string stem = target_.substr(0, platform::folder_length(target_)) + ".trellim-" +
                           std::to_string(platform::process_id()) + "-";
  // A name left behind by an earlier process of the same number is passed
  // over, never reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_name_ = stem + std::to_string(attempt) + ".tmp";
    bool exists = false;
    stream_ = platform::create_guarded_file(temp_name_.c_str(), model, exists);
    if (stream_ != nullptr) {
      return true;
    }
    if (!exists) {
      break;
    }
  }
  temp_name_.clear();
  return false;
}

bool output_file::close() {
  std::FILE* const closing = stream_;
  stream_ = nullptr;
  return platform::close_durably(closing);
}

bool output_file::commit() {
  committed_ = platform::replace_guarded_file(temp_name_.c_str(), target_.c_str());
  return committed_;
}

}  // namespace trellim
