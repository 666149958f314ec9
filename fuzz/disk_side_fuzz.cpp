// libFuzzer target for the disk-side reader: the input is a disk file's
// bytes. The reader is given them as a run gives a disk file's, its head
// and where a byte other than zero lies past it; the side it makes is then
// checked against what must hold of every side, and against the reader's
// own answers to the same bytes given whole, behind a header, and as the
// side it wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "disk_side.h"

namespace {

using trellim::disk_side;
using trellim::fds_header_size;
using trellim::qd_side_size;
using trellim::read_disk_side;
using trellim::side_size;

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// As a run reads a disk file: all of a short one, the head of a longer one
// and the offset of its first byte other than zero past the head.
disk_side read_as_a_run(const std::vector<unsigned char>& file) {
  const std::size_t head_limit = fds_header_size + qd_side_size + 1;
  const std::size_t head = std::min(file.size(), head_limit);
  const auto nonzero = std::find_if(file.begin() + static_cast<std::ptrdiff_t>(head), file.end(),
                                    [](unsigned char byte) { return byte != 0; });
  const std::optional<std::int64_t> nonzero_beyond =
      nonzero == file.end() ? std::nullopt : std::optional<std::int64_t>(nonzero - file.begin());
  return read_disk_side({file.begin(), file.begin() + static_cast<std::ptrdiff_t>(head)},
                        static_cast<std::int64_t>(file.size()), nonzero_beyond);
}

bool same_outcome(const disk_side& a, const disk_side& b) {
  return a.refusal.empty() == b.refusal.empty() && a.bytes == b.bytes && a.qd == b.qd &&
         a.files == b.files && a.crcs_left_out == b.crcs_left_out && a.crcs_wrong == b.crcs_wrong;
}

// What must hold of any side the reader accepts.
void check_side(const std::vector<unsigned char>& file, const disk_side& side) {
  check(side.bytes.size() == side_size);
  constexpr std::string_view verification = "\x01*NINTENDO-HVC*";
  check(std::equal(verification.begin(), verification.end(), side.bytes.begin()));
  check(side.info.side == side.bytes[0x15] && side.info.disk == side.bytes[0x16]);
  check(side.crcs_wrong <= side.crcs_left_out);
  check(side.qd == (side.crcs_left_out != 0));
  const std::size_t header = side.had_header ? fds_header_size : 0;
  check(side.found_size == static_cast<std::int64_t>(file.size() - header));
  // A side in the plain layout of up to 65,500 bytes keeps every byte.
  if (!side.qd && side.found_size <= static_cast<std::int64_t>(side_size)) {
    check(std::equal(file.begin() + static_cast<std::ptrdiff_t>(header), file.end(),
                     side.bytes.begin()));
    check(std::all_of(side.bytes.begin() + side.found_size, side.bytes.end(),
                      [](unsigned char byte) { return byte == 0; }));
  }
  // What the reader wrote is a side in the plain layout that reads back as
  // itself, with nothing changed.
  const disk_side again = read_disk_side(side.bytes, side_size, std::nullopt);
  check(again.refusal.empty() && again.bytes == side.bytes && !again.qd && !again.had_header &&
        again.files == side.files);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> file(data, data + size);
  const disk_side side = read_as_a_run(file);
  check(side.refusal.empty() != side.bytes.empty());
  if (side.refusal.empty()) {
    check_side(file, side);
  }
  // The head with the offset past it says what the whole file says.
  check(same_outcome(side, read_disk_side(file, static_cast<std::int64_t>(size), std::nullopt)));
  // Behind a header of one side, a file without one reads as the same side.
  const bool has_magic = size >= 4 && std::equal(data, data + 4, "FDS\x1A");
  if (!has_magic) {
    std::vector<unsigned char> headed = {'F', 'D', 'S', 0x1A, 1};
    headed.resize(fds_header_size, 0);
    headed.insert(headed.end(), file.begin(), file.end());
    const disk_side behind = read_as_a_run(headed);
    check(same_outcome(side, behind) && (behind.refusal.empty() ? behind.had_header : true));
  }
  return 0;
}
