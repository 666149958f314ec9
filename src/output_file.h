// The output is written into a new temporary file in its own folder and moved
// onto its name only once every byte is written and the file is closed, so a
// failed run never leaves a partial file and never harms an earlier output.
#pragma once

#include <cstdio>
#include <string>

namespace trellim {

class output_file {
 public:
  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  // Closes and removes the temporary file unless it was committed.
  ~output_file();

  // Creates the temporary file beside `target`. Returns false when no such
  // file can be created.
  [[nodiscard]] bool create_beside(const std::string& target);
  [[nodiscard]] std::FILE* stream() const { return stream_; }
  // Closes the stream, which writes out what it still buffers. Returns false
  // when the close reports a failure.
  [[nodiscard]] bool close();
  // Moves the closed temporary file onto `target`. Returns false when the move
  // fails; the temporary file is then removed by the destructor.
  [[nodiscard]] bool commit(const std::string& target);

 private:
  std::FILE* stream_ = nullptr;
  std::string temp_name_;
  bool committed_ = false;
};

}  // namespace trellim
