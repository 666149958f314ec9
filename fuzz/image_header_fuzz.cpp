// libFuzzer target for the image reader behind --fix: the input is an image
// file's bytes. Its header is read back, compared with itself, and, where it
// is in the old disk layout, its sides are told apart and each read as a
// disk side; what must hold of every answer is checked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "disk_side.h"
#include "image_header.h"

namespace {

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> image(data, data + size);
  const std::optional<trellim::image_header> header = trellim::read_image_header(image);
  if (!header) {
    check(size < trellim::nes_header_size || !std::equal(data, data + 4, "NES\x1A"));
    return 0;
  }
  check(size >= trellim::nes_header_size && std::equal(data, data + 4, "NES\x1A"));
  check(std::equal(header->bytes.begin(), header->bytes.end(), data));
  check(header->map_no <= (header->nes2 ? 4095 : 255));
  check(trellim::header_changes(*header, *header).empty());
  const std::optional<std::vector<trellim::old_disk_side>> sides =
      trellim::find_old_disk_sides(image, *header);
  if (!sides || sides->empty()) {
    return 0;
  }
  // The sides follow one another to the end of the image, as many as byte 4
  // counts, each starting with block 1.
  check(sides->size() * 4 == header->bytes[4]);
  constexpr std::string_view block1 = "\x01*NINTENDO-HVC*";
  std::size_t at = sides->front().offset;
  for (const trellim::old_disk_side& side : *sides) {
    check(side.offset == at && side.size > 0 && side.offset + side.size <= size);
    check(std::equal(block1.begin(), block1.end(), data + side.offset));
    at = side.offset + side.size;
    const std::vector<unsigned char> bytes(data + side.offset, data + side.offset + side.size);
    const trellim::disk_side read =
        trellim::read_disk_side(bytes, static_cast<std::int64_t>(bytes.size()), std::nullopt);
    check(read.refusal.empty() == (read.bytes.size() == trellim::side_size));
  }
  check(at == size);
  return 0;
}
