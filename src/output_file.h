// The output is written into a new temporary file and moved onto its name only
// once every byte is written and flushed to stable storage, so a failed run
// never leaves a partial file and never harms an earlier output, and a run
// that said "Created" keeps its image through a power cut.
//
// The output is replaced as writing it in place would replace it: through a
// symbolic link, the file the link ends at is replaced and the link stays;
// an earlier file keeps its permission bits, owner and group; and a file the
// caller may not write is not replaced at all.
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

  // Finds where the output `name` goes and creates the temporary file in
  // that folder. Returns false, with nothing created, when the output cannot
  // be written there: a folder stands at its name, an earlier file that the
  // caller may not write does, or no file can be created in the folder.
  [[nodiscard]] bool create_for(const std::string& name);
  [[nodiscard]] std::FILE* stream() const { return stream_; }
  // Writes out what the stream still buffers, flushes the file to stable
  // storage and closes it. Returns false when any of that fails.
  [[nodiscard]] bool close();
  // Moves the closed temporary file onto the output. Returns false when the
  // move fails; the temporary file is then removed by the destructor.
  [[nodiscard]] bool commit();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_;  // the file the output replaces or creates
  std::string temp_name_;
  bool committed_ = false;
};

}  // namespace trellim
