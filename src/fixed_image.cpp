#include "fixed_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection.h"
#include "fix_mode.h"
#include "messages.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "run_state.h"
#include "transfer.h"

namespace trellim {

namespace {

constexpr int status_succeeded = 0;
constexpr int status_failed = 1;

using platform::open_status;

// What stops a header written in place, said: the message and the advice.
void say_not_written(platform::update_status status, const std::string& name) {
  const std::string word = platform::shell_word(name);
  switch (status) {
    case platform::update_status::read_only:
      messages::print(messages::image_read_only, name);
      messages::advise(messages::advice_image_read_only, {word});
      break;
    case platform::update_status::read_only_disk:
      messages::print(messages::image_on_read_only_disk, name);
      messages::advise(messages::advice_image_read_only_disk, {word});
      break;
    case platform::update_status::held:
      messages::print(messages::image_cannot_be_written, name);
      messages::advise(messages::advice_image_held, {word});
      break;
    case platform::update_status::not_found:
    case platform::update_status::not_a_file:
    case platform::update_status::cannot_be_written:
    case platform::update_status::opened:
      messages::print(messages::image_cannot_be_written, name);
      break;
  }
}

// Whether the open `stream` is still the file that was read, byte for byte
// what `image` holds: the same file, the same size, the same bytes.
bool still_as_read(std::FILE* stream, const image_file& image) {
  if (const std::optional<platform::file_identity> identity = platform::identify(stream);
      !identity || !image.identity || *identity != *image.identity) {
    return false;
  }
  const std::optional<std::int64_t> size = platform::stream_size(stream);
  if (!size || *size != static_cast<std::int64_t>(image.bytes.size())) {
    return false;
  }
  std::array<unsigned char, 65536> chunk{};
  for (std::size_t at = 0; at < image.bytes.size();) {
    const std::size_t wanted = std::min(chunk.size(), image.bytes.size() - at);
    if (std::fread(chunk.data(), 1, wanted, stream) != wanted ||
        !std::equal(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(wanted),
                    image.bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
    at += wanted;
  }
  return true;
}

// Writes the 16 bytes of `header` over the image's own, in place: the file
// stays the file it is (its links, owner, permissions, attributes), and
// needs no room for a copy. Only bytes 0 to 15 change, in one write of one
// block, so a run stopped at any moment leaves the old header or the new
// one. The image must still be what was read, or nothing is written.
int write_header_in_place(run_state& state, const image_file& image,
                          const ines_header::bytes_type& header) {
  const std::string name(state.pasofile);
  std::FILE* opened = nullptr;
  const platform::update_status status = platform::open_for_update(name, opened);
  const input_file stream(opened);
  if (status != platform::update_status::opened) {
    say_not_written(status, name);
    return status_failed;
  }
  // Every line but the last is out before the image changes; what was
  // read is checked after that, the last moment before the write.
  if (!messages::deliver()) {
    return status_failed;
  }
  if (!still_as_read(stream.get(), image)) {
    messages::print(messages::image_changed, name);
    messages::advise(messages::advice_image_changed, {platform::shell_word(name)});
    return status_failed;
  }
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), stream.get()) != header.size() ||
      !platform::flush_to_disk(stream.get())) {
    messages::print(messages::write_error);
    messages::print(messages::not_fixed, name);
    return status_failed;
  }
  messages::print(messages::fixed, name);
  if (state.outcome != nullptr) {
    state.outcome->result = set_result::fixed;
    state.outcome->image = name;
  }
  return status_succeeded;
}

}  // namespace

std::optional<image_file> read_image(const std::string& name) {
  opened_input input = open_input(name);
  image_file image;
  if (input.status == open_status::opened) {
    image.identity = platform::identify(input.file.get());
    std::string target;
    std::optional<platform::file_identity> at_name;
    (void)platform::find_output(name, target, at_name);
    if (!at_name || (image.identity && *at_name != *image.identity)) {
      input.status = open_status::not_found;
    }
  }
  if (input.status == open_status::not_found) {
    std::vector<platform::folder_entry> entries;
    std::string reason;
    if (platform::read_folder(name, entries, reason)) {
      messages::print(messages::image_is_a_folder, name);
      messages::advise(messages::advice_fix_folder, {platform::shell_word(name)});
    } else {
      messages::print(messages::not_found, name);
    }
    return std::nullopt;
  }
  const std::optional<std::int64_t> size =
      input.status == open_status::opened ? measure_file(input.file.get()) : std::nullopt;
  if (!size) {
    messages::print(messages::cannot_be_read, name);
    return std::nullopt;
  }
  if (*size > fixed_image_limit) {
    messages::print(messages::too_large, name);
    return std::nullopt;
  }
  image.bytes.resize(static_cast<std::size_t>(*size));
  unsigned char beyond = 0;
  // The file must still hold exactly the bytes measured.
  if (std::fread(image.bytes.data(), 1, image.bytes.size(), input.file.get()) !=
          image.bytes.size() ||
      std::fread(&beyond, 1, 1, input.file.get()) != 0 || std::ferror(input.file.get()) != 0) {
    messages::print(messages::cannot_be_read, name);
    return std::nullopt;
  }
  return image;
}

int replace_image(run_state& state, const image_file& image_read,
                  const ines_header::bytes_type& header, std::string_view final_text) {
  const std::vector<unsigned char>& image = image_read.bytes;
  const std::string name = planned_name(state, std::string(state.pasofile));
  state.in_place = state.plan == nullptr || state.plan->folder.empty();
  if (state.in_place && (state.plan == nullptr || !state.plan->dry_run)) {
    return write_header_in_place(state, image_read, header);
  }
  output_file output;
  if (!create_output(state, output, name, {})) {
    return status_failed;
  }
  const std::size_t rest = image.size() - nes_header_size;
  const bool written =
      std::fwrite(header.data(), 1, header.size(), output.stream()) == header.size() &&
      std::fwrite(image.data() + nes_header_size, 1, rest, output.stream()) == rest;
  if (!written) {
    messages::print(messages::write_error);
  }
  return finish_output(state, output, written, name, final_text);
}

}  // namespace trellim
