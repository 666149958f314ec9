// An image --fix repairs: read whole under the name given, and its new
// header written back, in place (only its first 16 bytes change, and only
// while the file is still what was read), or with the rest of the image
// into a collection's other folder or a dry run's scratch file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nes_header.h"
#include "platform.h"
#include "run_state.h"

namespace trellim {

// The bytes of an image as read, and the file they were read from.
struct image_file {
  std::vector<unsigned char> bytes;
  std::optional<platform::file_identity> identity;
};

// Reads the whole image that `name` leads to, as given: on a system that
// tells letter case apart, a file found only under another case is not the
// one the name gives, and the image it would be replaced by would be a new
// file. Returns nothing after printing why it cannot be read.
[[nodiscard]] std::optional<image_file> read_image(const std::string& name);

// Writes `header` and the image's bytes after its old header into a new
// file in a collection's other folder (or into a scratch file, for a dry
// run); `final_text` says what it is, fixed or copied. In its place, and
// not a dry run, the header is written in place. Returns the exit status
// after the report's last line.
[[nodiscard]] int replace_image(run_state& state, const image_file& image_read,
                                const ines_header::bytes_type& header, std::string_view final_text);

}  // namespace trellim
