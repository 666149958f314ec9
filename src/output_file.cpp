#include "output_file.h"

#include "platform.h"

namespace trellim {

output_file::~output_file() {
  if (stream_ != nullptr) {
    (void)std::fclose(stream_);
  }
  if (!temp_name_.empty() && !committed_) {
    (void)platform::remove_file(temp_name_.c_str());
  }
  platform::release_temporary_file();
}

bool output_file::create_beside(const std::string& target) {
  const std::string stem = target.substr(0, platform::folder_length(target)) + ".trellim-" +
                           std::to_string(platform::process_id()) + "-";
  // A name left behind by an earlier process of the same number is passed
  // over, never reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + std::to_string(attempt) + ".tmp";
    bool exists = false;
    stream_ = platform::create_new_file(name.c_str(), exists);
    if (stream_ != nullptr) {
      temp_name_ = std::move(name);
      platform::guard_temporary_file(temp_name_.c_str());
      return true;
    }
    if (!exists) {
      return false;
    }
  }
  return false;
}

bool output_file::close() {
  std::FILE* const closing = stream_;
  stream_ = nullptr;
  return std::fclose(closing) == 0;
}

bool output_file::commit(const std::string& target) {
  committed_ = platform::replace_file(temp_name_.c_str(), target.c_str());
  if (committed_) {
    platform::release_temporary_file();
  }
  return committed_;
}

}  // namespace trellim
