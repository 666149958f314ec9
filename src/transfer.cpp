#include "transfer.h"

#include <algorithm>

#include "messages.h"
#include "platform.h"

namespace trellim {

namespace {
// One buffer for the whole run; static, so there is no allocation to fail.
unsigned char copy_buf[copy_buf_size];
}  // namespace

opened_input open_input(const std::string& name) {
  opened_input input;
  std::FILE* stream = nullptr;
  input.status = platform::open_for_reading(name.c_str(), stream);
  input.file.reset(stream);
  return input;
}

std::optional<std::int64_t> measure_file(std::FILE* input) {
  return platform::stream_size(input);
}

bool copy_file_data(input_file input, const std::string& name, std::FILE* output,
                    std::optional<std::int64_t> size, crc32* checksum) {
  std::int64_t get_len = 0;
  bool write_failed = false;
  bool grew = false;
  // A file larger than the buffer takes as many reads as it needs; one of up
  // to 1,048,576 bytes costs one read and one write.
  for (;;) {
    const std::size_t wanted = size
                                   ? static_cast<std::size_t>(std::min<std::int64_t>(
                                         static_cast<std::int64_t>(copy_buf_size), *size - get_len))
                                   : copy_buf_size;
    if (wanted == 0) {
      // Every measured byte is in. One more would have gone into the image
      // uncounted by the header; asking for it also ends the copy of a file
      // that keeps growing.
      unsigned char beyond = 0;
      grew = std::fread(&beyond, 1, 1, input.get()) == 1;
      break;
    }
    const std::size_t got = std::fread(copy_buf, 1, wanted, input.get());
    get_len += static_cast<std::int64_t>(got);
    if (checksum != nullptr) {
      checksum->update(copy_buf, got);
    }
    // An output that refuses bytes stops the copy: the run has failed, and an
    // endless or huge input must not keep it reading.
    if (got != 0 && std::fwrite(copy_buf, 1, got, output) != got) {
      write_failed = true;
      break;
    }
    if (got < wanted) {
      break;
    }
  }
  const bool shrank = size && !write_failed && get_len != *size;
  const bool read_failed = std::ferror(input.get()) != 0 || grew || shrank;
  input.reset();
  messages::print_report(name, get_len);
  if (write_failed) {
    messages::print(messages::write_error);
  }
  if (read_failed) {
    messages::print(messages::read_error);
  }
  return !write_failed && !read_failed;
}

}  // namespace trellim
