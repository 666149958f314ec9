// Measuring the data files and copying data and disk files into the output
// through one fixed transfer buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "crc32.h"
#include "platform.h"

namespace trellim {

inline constexpr std::size_t copy_buf_size = 1048576;

// Closes an input stream; the result of an input's close is of no use.
struct input_closer {
  void operator()(std::FILE* stream) const { (void)std::fclose(stream); }
};
using input_file = std::unique_ptr<std::FILE, input_closer>;

// An input as opened: `file` is set when `status` is opened.
struct opened_input {
  input_file file;
  platform::open_status status = platform::open_status::not_found;
};

// Opens the regular file `name` for reading bytes, or says why it cannot
// (platform::open_for_reading has the rules).
[[nodiscard]] opened_input open_input(const std::string& name);

// The size of an open input in bytes, the read position left at the start;
// nothing when the size cannot be taken.
[[nodiscard]] std::optional<std::int64_t> measure_file(std::FILE* input);

// Copies the whole input, from its read position (the start, as opened or
// measured) to its end, after what `output` already holds, through the
// transfer buffer, 1,048,576 bytes per read, and closes the input. A write
// that comes up short ends the copy. When `size` is given, the input must
// still hold exactly the bytes measured: no more than `size` are copied, and
// a file that has grown or shrunk since it was measured is a read error.
// Every byte copied is also added to `checksum` when one is given, in the
// same pass. Prints the report line "file : NAME   get_len : COUNT byte"
// with the number of bytes read, then "Write Error" if a write came up short
// and "Read Error" if the input could not be read to its end or changed.
// Returns true when every byte read was written and the input was read
// whole.
[[nodiscard]] bool copy_file_data(input_file input, const std::string& name, std::FILE* output,
                                  std::optional<std::int64_t> size = std::nullopt,
                                  crc32* checksum = nullptr);

}  // namespace trellim
