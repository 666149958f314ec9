#include "disk_mode.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "known_disks.h"
#include "messages.h"
#include "platform.h"

namespace trellim {

namespace {

// A byte as block 1's fields are written in the NESdev notes: "$0A".
std::string hex_byte(std::uint8_t byte) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {'$', digits[byte >> 4], digits[byte & 0x0F]};
}

std::string two_digits(int number) {
  return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

// The bytes of a disk file read_disk_side needs: all of a file of up to this
// many bytes, the start of a longer one.
constexpr std::size_t head_limit = fds_header_size + qd_side_size + 1;

// A disk file of more bytes than this is not a side in any layout, and is
// refused without being read to its end.
constexpr std::int64_t longest_side_file = copy_buf_size;

struct side_input {
  std::vector<unsigned char> head;
  std::int64_t size = 0;
  std::optional<std::int64_t> nonzero_beyond;
};

// Reads what read_disk_side needs of an open disk file, past its head only
// to find a byte other than zero, and leaves the stream at its start.
// Nothing when the file cannot be read.
std::optional<side_input> read_side_input(std::FILE* stream) {
  side_input input;
  const std::optional<std::int64_t> size = platform::stream_size(stream);
  if (!size) {
    return std::nullopt;
  }
  input.size = *size;
  input.head.resize(static_cast<std::size_t>(std::min<std::int64_t>(*size, head_limit)));
  if (std::fread(input.head.data(), 1, input.head.size(), stream) != input.head.size()) {
    return std::nullopt;
  }
  auto at = static_cast<std::int64_t>(input.head.size());
  std::array<unsigned char, 65536> chunk{};
  // A file far beyond any side is refused without reading it to its end.
  while (at < *size && *size <= longest_side_file && !input.nonzero_beyond) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream);
    if (got == 0) {
      return std::nullopt;
    }
    const auto* const found = std::find_if(chunk.data(), chunk.data() + got,
                                           [](unsigned char byte) { return byte != 0; });
    if (found != chunk.data() + got) {
      input.nonzero_beyond = at + (found - chunk.data());
    }
    at += static_cast<std::int64_t>(got);
  }
  if (std::ferror(stream) != 0 || std::fseek(stream, 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  return input;
}

// The side a disk file holds, or the refusal; nothing when it cannot be
// read.
std::optional<disk_side> read_side_file(std::FILE* stream, std::int64_t& file_size) {
  const std::optional<side_input> input = read_side_input(stream);
  if (!input) {
    return std::nullopt;
  }
  file_size = input->size;
  if (input->size > longest_side_file) {
    disk_side side;
    side.refusal = std::to_string(input->size) + " bytes, far more than any layout of a side holds";
    return side;
  }
  return read_disk_side(input->head, input->size, input->nonzero_beyond);
}

// What the report says reading a side changed, or nothing.
std::string side_changes(const disk_side& side) {
  std::string said;
  const auto add = [&said](const std::string& part) { said += said.empty() ? part : ", " + part; };
  if (side.had_header) {
    add("its 16-byte FDS header left out");
  }
  // A layout's own size is what converts as it stands: 65,500 bytes, or
  // 65,536 in the QD layout, whose CRCs go. A shorter file is zero-filled to
  // it, and a longer one loses the zeros past it.
  const auto layout_size = static_cast<std::int64_t>(side.qd ? qd_side_size : side_size);
  if (side.qd) {
    add("QD layout: its " + std::to_string(side.crcs_left_out) + " block CRCs left out");
  }
  if (side.found_size < layout_size) {
    add("zero-filled from " + std::to_string(side.found_size) + " to " +
        std::to_string(layout_size) + " bytes");
  } else if (side.found_size > layout_size) {
    add(std::to_string(side.found_size - layout_size) + " zero bytes past " +
        std::to_string(layout_size) + " left out");
  }
  return said;
}

std::string side_letter(std::uint8_t side) {
  if (side <= 1) {
    return side == 0 ? "A" : "B";
  }
  return hex_byte(side);
}

// Advice where block 1's disk and side disagree with the place the file's
// letter gives (A disk 1 side A, B disk 1 side B, C disk 2 side A, ...), and
// where QD CRCs do not match.
void advise_on_side(const std::string& name, std::size_t place, const disk_side& side) {
  if (side.info.disk != place / 2 || side.info.side != place % 2) {
    messages::advise(messages::advice_side_numbers,
                     {name, std::to_string(side.info.disk + 1), side_letter(side.info.side),
                      std::to_string(place / 2 + 1), place % 2 == 0 ? "A" : "B"});
  }
  if (side.crcs_wrong != 0) {
    messages::advise(messages::advice_crcs_wrong, {name, std::to_string(side.crcs_wrong) + " of " +
                                                             std::to_string(side.crcs_left_out)});
  }
}

// A byte in BCD as a number, or nothing.
std::optional<int> from_bcd(std::uint8_t byte) {
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) {
    return std::nullopt;
  }
  return (byte >> 4) * 10 + (byte & 0x0F);
}

// Block 1's date: the year counted in the Showa era (1925 + the year), the
// Heisei era for years below 58 (1988 + the year), or as written for 80 and
// above; the bytes as they stand where they are not BCD.
std::string date_text(const std::array<std::uint8_t, 3>& made) {
  const std::optional<int> year = from_bcd(made[0]);
  const std::optional<int> month = from_bcd(made[1]);
  const std::optional<int> day = from_bcd(made[2]);
  if (!year || !month || !day) {
    std::string text = hex_byte(made[0]);
    text.append(" ").append(hex_byte(made[1])).append(" ").append(hex_byte(made[2]));
    return text;
  }
  const int full_year = *year >= 80 ? 1900 + *year : *year >= 58 ? 1925 + *year : 1988 + *year;
  std::string text = std::to_string(full_year);
  text.append("-").append(two_digits(*month)).append("-").append(two_digits(*day));
  return text;
}

// The game code as text where it is printable ASCII, else its bytes.
std::string game_code_text(const std::string& code) {
  if (std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x21 && c <= 0x7E; })) {
    return code;
  }
  std::string text;
  for (const char c : code) {
    text.append(text.empty() ? "" : " ").append(hex_byte(static_cast<std::uint8_t>(c)));
  }
  return text;
}

}  // namespace

bool find_disk_files(const file_set_names& names, disk_files& disks, ines_header& nes_header) {
  bool any_found = false;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    opened_input disk = open_input(names.disk[i]);
    if (disk.status == platform::open_status::cannot_be_read) {
      // Passing over it would move the later files up and give the image a
      // wrong layout.
      messages::print(messages::cannot_be_read, names.disk[i]);
      return false;
    }
    if (disk.status == platform::open_status::opened) {
      disks.stream[i] = std::move(disk.file);
      nes_header.add_disk_file();
      any_found = true;
    }
  }
  if (!any_found) {
    messages::print(messages::not_found, names.disk[0]);
  }
  return any_found;
}

bool copy_disk_files(const file_set_names& names, disk_files& disks, std::FILE* output) {
  // The streams themselves say which files were found, so a gap (B without
  // A, say) copies exactly the files that opened and never one that did not.
  bool copied = true;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    if (disks.stream[i]) {
      copied = copy_file_data(std::move(disks.stream[i]), names.disk[i], output) && copied;
    }
  }
  return copied;
}

std::size_t disk_sides::count() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (side[i]) {
      count = i + 1;
    }
  }
  return count;
}

bool read_disk_sides(const file_set_names& names, disk_files& disks, disk_sides& sides) {
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    if (!disks.stream[i]) {
      continue;
    }
    std::optional<disk_side> side = read_side_file(disks.stream[i].get(), sides.file_size[i]);
    if (!side) {
      messages::print(messages::cannot_be_read, names.disk[i]);
      return false;
    }
    if (!side->refusal.empty()) {
      messages::print(messages::not_a_disk_side, {names.disk[i], side->refusal});
      return false;
    }
    sides.side[i] = std::move(side);
  }
  return true;
}

bool write_fds_sides(const file_set_names& names, const disk_sides& sides, std::FILE* output,
                     crc32& checksum) {
  const std::size_t count = sides.count();
  std::array<unsigned char, fds_header_size> header{'F', 'D', 'S', 0x1A,
                                                    static_cast<unsigned char>(count)};
  bool written = std::fwrite(header.data(), 1, header.size(), output) == header.size();
  static const std::vector<unsigned char> unformatted(side_size, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<disk_side>& side = sides.side[i];
    const std::vector<unsigned char>& bytes = side ? side->bytes : unformatted;
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
    checksum.update(bytes.data(), bytes.size());
    if (!side) {
      messages::print(messages::side_missing, names.disk[i]);
      continue;
    }
    messages::print_report(names.disk[i], sides.file_size[i]);
    if (const std::string changes = side_changes(*side); !changes.empty()) {
      messages::print(messages::side_changed, {names.disk[i], changes});
    }
    advise_on_side(names.disk[i], i, *side);
  }
  if (!written) {
    messages::print(messages::write_error);
  }
  return written;
}

std::uint32_t sides_crc(const disk_sides& sides) {
  static const std::vector<unsigned char> unformatted(side_size, 0);
  crc32 checksum;
  for (std::size_t i = 0; i < sides.count(); ++i) {
    const std::vector<unsigned char>& bytes = sides.side[i] ? sides.side[i]->bytes : unformatted;
    checksum.update(bytes.data(), bytes.size());
  }
  return checksum.value();
}

disk_set_description describe_sides(const disk_sides& sides, std::uint32_t crc) {
  disk_set_description description;
  description.known = find_known_disk(crc, sides.count());
  const auto* const first = std::find_if(sides.side.begin(), sides.side.end(),
                                         [](const std::optional<disk_side>& side) { return side; });
  if (description.known || first == sides.side.end()) {
    return description;
  }
  const disk_info& info = (*first)->info;
  description.block1 = hex_byte(info.maker);
  description.block1.append("   game ").append(game_code_text(info.game_code));
  description.block1.append("   version ").append(std::to_string(info.version));
  description.block1.append("   disk ").append(std::to_string(info.disk + 1));
  description.block1.append(" side ").append(side_letter(info.side));
  description.block1.append("   made ").append(date_text(info.made));
  description.block1.insert(0, "maker ");
  for (const known_disk& disk : disks_with_game_code(info.game_code)) {
    description.probably.append(description.probably.empty() ? "" : " or ").append(disk.title);
    description.probably.append(" (").append(disk.serial).append(")");
  }
  return description;
}

disk_set_description report_disk(const disk_sides& sides, std::uint32_t crc) {
  disk_set_description description = describe_sides(sides, crc);
  if (const std::optional<known_disk>& disk = description.known) {
    messages::print(messages::known_disk, {disk->title, serial_text(*disk)});
    if (disk->bad_dump) {
      messages::print(messages::dump_standing, {messages::bad_disk});
    }
    return description;
  }
  messages::print(messages::disk_not_known);
  if (!description.block1.empty()) {
    messages::print(messages::disk_block1, {description.block1});
  }
  if (!description.probably.empty()) {
    messages::print(messages::disk_probably, {description.probably});
  }
  return description;
}

disk_set_description describe_disk_set(const file_set_names& names, disk_files& disks) {
  disk_sides sides;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    if (!disks.stream[i]) {
      continue;
    }
    std::optional<disk_side> side = read_side_file(disks.stream[i].get(), sides.file_size[i]);
    if (!side || !side->refusal.empty()) {
      disk_set_description refused;
      refused.refused_file = names.disk[i];
      refused.refusal = side ? side->refusal : std::string("it cannot be read");
      return refused;
    }
    sides.side[i] = std::move(side);
  }
  return describe_sides(sides, sides_crc(sides));
}

std::string serial_text(const known_disk& disk) {
  return disk.serial.empty() ? "none in the list" : disk.serial;
}

void advise_on_disk_set(const file_set_names& names, std::string_view pasofile, disk_files& disks) {
  messages::advise(messages::advice_fds, {platform::shell_word(pasofile), names.fds});
  const disk_set_description description = describe_disk_set(names, disks);
  if (!description.refusal.empty()) {
    messages::advise(messages::advice_not_a_side, {description.refused_file, description.refusal});
  } else if (const std::optional<known_disk>& disk = description.known) {
    messages::advise(messages::advice_known_disk,
                     {disk->title, serial_text(*disk),
                      disk->bad_dump ? std::string(", ") + std::string(messages::bad_disk) : ""});
  }
}

}  // namespace trellim
