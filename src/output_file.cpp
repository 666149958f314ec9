/*
 * Carries one output from creation to its final name. A create call sets stream_ and marks the
 * file as pending_ or scratch_; the caller then writes through stream(), may compare with
 * same_as(), and calls close() before commit(). The destructor undoes whatever was not finished.
 * The target name is held by the platform layer, which handles one output at a time, so two
 * pending objects must not overlap.
 */
#include "output_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "transfer.h"

namespace trellim {

output_file::~output_file() {
  if (scratch_) {
    if (stream_ != nullptr) {
      (void)std::fclose(stream_);
    }
  } else if (pending_) {
    // stream_ is null here once close() has run; the file is still removed, since closing does not
    // end the pending state.
    platform::discard_output(stream_);
  }
}

bool output_file::create_for(const std::string& name,
                             const std::vector<platform::file_identity>& inputs) {
  std::string target;
  std::optional<platform::file_identity> identity;
  const platform::output_place place = platform::find_output(name, target, identity);
  if (place != platform::output_place::none && place != platform::output_place::writable) {
    return false;
  }
  // Replacing an input would destroy the data being converted.
  if (identity && std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) {
    return false;
  }
  // An earlier file's permissions and owner are carried over only when there is one.
  stream_ = platform::create_output(target, place == platform::output_place::writable);
  pending_ = stream_ != nullptr;
  return pending_;
}

bool output_file::create_new(const std::string& name) {
  stream_ = platform::create_output(name, false);
  pending_ = stream_ != nullptr;
  return pending_;
}

bool output_file::create_scratch() {
  stream_ = platform::open_scratch_file();
  scratch_ = stream_ != nullptr;
  return scratch_;
}

std::optional<bool> output_file::same_as(const std::string& name, std::int64_t from) {
  opened_input other = open_input(name);
  if (other.status != platform::open_status::opened || std::fflush(stream_) != 0) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> other_size = measure_file(other.file.get());
  // This leaves stream_ at its start, so the seek to the end below is needed even when the sizes
  // differ.
  const std::optional<std::int64_t> own_size = platform::stream_size(stream_);
  if (!other_size || !own_size) {
    return std::nullopt;
  }
  bool same = *other_size == *own_size;
  // With equal sizes and `from` at or past the end, nothing is left to compare and the answer is
  // true.
  if (same && *own_size > from) {
    if (std::fseek(other.file.get(), static_cast<long>(from), SEEK_SET) != 0 ||
        std::fseek(stream_, static_cast<long>(from), SEEK_SET) != 0) {
      return std::nullopt;
    }
    std::array<unsigned char, 65536> own{};
    std::array<unsigned char, 65536> theirs{};
    for (std::int64_t left = *own_size - from; same && left > 0;) {
      // With 100000 bytes left, the rounds read 65536 and then 34464.
      const auto wanted = static_cast<std::size_t>(
          std::min<std::int64_t>(left, static_cast<std::int64_t>(own.size())));
      if (std::fread(own.data(), 1, wanted, stream_) != wanted ||
          std::fread(theirs.data(), 1, wanted, other.file.get()) != wanted) {
        (void)std::fseek(stream_, 0, SEEK_END);
        return std::nullopt;
      }
      same = std::equal(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(wanted),
                        theirs.begin());
      left -= static_cast<std::int64_t>(wanted);
    }
  }
  // Reading and writing one stream must meet at a seek.
  if (std::fseek(stream_, 0, SEEK_END) != 0) {
    return std::nullopt;
  }
  return same;
}

bool output_file::close() {
  std::FILE* const closing = stream_;
  // Cleared before closing, so that the destructor cannot close the stream a second time, even
  // after a failure.
  stream_ = nullptr;
  if (scratch_) {
    return std::fclose(closing) == 0;
  }
  return platform::close_output(closing);
}

bool output_file::commit(const std::string& other, bool may_replace) {
  if (scratch_) {
    return false;
  }
  if (!other.empty()) {
    platform::retarget_output(other);
  }
  // A failed move keeps pending_ set, which makes the destructor remove the file.
  pending_ = !platform::commit_output(may_replace);
  return !pending_;
}

}  // namespace trellim
