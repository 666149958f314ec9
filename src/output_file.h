// The output is written into a new file in the folder of the file it
// replaces and takes that file's place only once every byte is written and
// flushed to stable storage, so a failed run never leaves a partial file and
// never harms an earlier output, and a run that said "Created" keeps its
// image through a power cut. On Linux the new file has no name until then,
// so not even a killed run leaves anything behind.
//
// The output is replaced as writing it in place would replace it: through a
// symbolic link, the file the link ends at is replaced and the link stays;
// an earlier file keeps its permission bits, owner and group; and a file the
// caller may not write is not replaced at all. Only a regular file is ever
// replaced, and never one of the run's own inputs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace trellim {

class output_file {
 public:
  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  // Closes and removes the new file unless it was committed.
  ~output_file();

  // Finds where the output `name` goes and creates the new file in that
  // folder. Returns false, with nothing created, when the output cannot be
  // written there: a folder, a device, a named pipe or a socket stands at its
  // name, or an earlier file that the caller may not write, or the same file
  // as one of `inputs`; or no file can be created in the folder.
  [[nodiscard]] bool create_for(const std::string& name,
                                const std::vector<platform::file_identity>& inputs);
  // Creates a new file in the folder of `name` that takes a name there
  // only at commit(), where the caller has chosen one; nothing that stands
  // at `name` is looked at.
  [[nodiscard]] bool create_new(const std::string& name);
  // Creates a scratch file that stands in for the output of a dry run: it
  // is written as the output would be and compared, but never committed,
  // and it is gone once closed. Returns false when none can be made.
  [[nodiscard]] bool create_scratch();
  [[nodiscard]] std::FILE* stream() const { return stream_; }
  // Whether the file `name` holds what the stream holds so far, both read
  // from byte `from` on; nothing when either cannot be read. The stream is
  // read back, and left at its end, ready for more writes.
  [[nodiscard]] std::optional<bool> same_as(const std::string& name, std::int64_t from = 0);
  // Writes out what the stream still buffers, flushes the file to stable
  // storage and closes it. Returns false when any of that fails.
  [[nodiscard]] bool close();
  // Moves the closed file onto the output (onto `other`, a name in the
  // same folder, where one is given; without `may_replace`, only where no
  // file has that name). Returns false when the move fails; the file is
  // then removed by the destructor. A scratch file is never committed.
  [[nodiscard]] bool commit(const std::string& other = {}, bool may_replace = true);

 private:
  std::FILE* stream_ = nullptr;
  bool pending_ = false;  // created, and neither committed nor removed
  bool scratch_ = false;
};

}  // namespace trellim
