#include "transfer.h"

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

bool copy_file_data(input_file input, const std::string& name, std::FILE* output) {
  std::int64_t get_len = 0;
  bool write_failed = false;
  // A file larger than the buffer takes as many reads as it needs; one of up
  // to 1,048,576 bytes costs one read and one write.
  for (;;) {
    const std::size_t got = std::fread(copy_buf, 1, copy_buf_size, input.get());
    get_len += static_cast<std::int64_t>(got);
    // An output that refuses bytes stops the copy: the run has failed, and an
    // endless or huge input must not keep it reading.
    if (got != 0 && std::fwrite(copy_buf, 1, got, output) != got) {
      write_failed = true;
      break;
    }
    if (got < copy_buf_size) {
      break;
    }
  }
  const bool read_failed = std::ferror(input.get()) != 0;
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
