#include "transfer.h"

#include "platform.h"

namespace trellim {

namespace {
// One buffer for the whole run; static, so there is no allocation to fail.
unsigned char copy_buf[copy_buf_size];
}  // namespace

input_file open_input(const std::string& name) {
  return input_file(platform::open_for_reading(name.c_str()));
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
    if (got != 0 && std::fwrite(copy_buf, 1, got, output) != got) {
      write_failed = true;
    }
    if (got < copy_buf_size) {
      break;
    }
  }
  const bool read_failed = std::ferror(input.get()) != 0;
  input.reset();
  std::printf("file : %s   get_len : %lld byte \n", name.c_str(), static_cast<long long>(get_len));
  if (write_failed) {
    std::fputs("Write Error \n", stdout);
  }
  if (read_failed) {
    std::fputs("Read Error \n", stdout);
  }
  return !write_failed && !read_failed;
}

}  // namespace trellim
