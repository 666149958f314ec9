#include "image_header.h"

#include <algorithm>
#include <string_view>

namespace trellim {

namespace {

constexpr std::string_view ines_magic = "NES\x1A";
constexpr std::string_view block1_start = "\x01*NINTENDO-HVC*";
// A disk file's own header, which some disk files carry before their side.
constexpr std::string_view fds_magic = "FDS\x1A";
constexpr std::size_t fds_header_size = 16;
// A side as its disk file usually holds it: the 65,500-byte layout, the QD
// layout, and each behind a 16-byte FDS header.
constexpr std::size_t usual_side_sizes[] = {65500, 65536, 65516, 65552};
// A NES 2.0 size in the exponent form beyond this is beyond any file.
constexpr int largest_exponent = 40;

// A NES 2.0 size: `low` units of `unit` bytes with `high` as bits 8 to 11,
// or, where `high` is 0xF, 2^E * (2M + 1) bytes for `low` = E << 2 | M.
std::optional<std::int64_t> nes2_size(std::uint8_t low, std::uint8_t high, std::int64_t unit) {
  if (high != 0x0F) {
    return (static_cast<std::int64_t>(high) << 8 | low) * unit;
  }
  const int exponent = low >> 2;
  if (exponent > largest_exponent) {
    return std::nullopt;
  }
  return (std::int64_t{1} << exponent) * (2 * (low & 0x03) + 1);
}

std::string hex_bytes(const ines_header::bytes_type& bytes, std::size_t first) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = first; i < bytes.size(); ++i) {
    text.append(text.empty() ? "" : " ");
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

// Bytes 7 to 15 as they stand, with their text where every byte is
// printable ASCII or zero and some are not zero: "DiskDude!" (44 69 ...).
std::string unused_text(const ines_header::bytes_type& bytes) {
  std::string text;
  bool printable = true;
  for (std::size_t i = 7; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
      text += static_cast<char>(bytes[i]);
    } else if (bytes[i] != 0) {
      printable = false;
    }
  }
  const std::string hex = hex_bytes(bytes, 7);
  return printable && !text.empty() ? "\"" + text + "\" (" + hex + ")" : hex;
}

std::string yes_no(bool value) {
  return value ? "yes" : "no";
}

std::string size_text(const std::optional<std::int64_t>& size) {
  return size ? std::to_string(*size) + " bytes" : "beyond any file";
}

std::string ram_units_text(std::uint8_t units) {
  return units == 0 ? "not said" : std::to_string(units * 8) + " KiB";
}

std::string ram_text(std::uint8_t shift) {
  return shift == 0 ? "none" : std::to_string(64L << shift) + " bytes";
}

// One field of a header, as the report names it, in each header.
struct field {
  std::string name;
  std::string before;
  std::string after;
};

std::vector<field> nes2_fields_of(const image_header& before, const image_header& after) {
  static constexpr const char* consoles[] = {"NES or Famicom", "Vs. System", "PlayChoice-10",
                                             "extended"};
  static constexpr const char* timings[] = {"NTSC", "PAL", "several regions", "Dendy"};
  const auto of = [](const image_header& header, auto text) {
    return header.nes2 ? text(header.bytes) : std::string("not said");
  };
  const auto nibble_ram = [&of](const image_header& header, std::size_t byte, int shift) {
    return of(header, [byte, shift](const ines_header::bytes_type& bytes) {
      return ram_text(static_cast<std::uint8_t>((bytes[byte] >> shift) & 0x0F));
    });
  };
  std::vector<field> fields;
  const auto add = [&fields, &before, &after](const char* name, auto text) {
    fields.push_back({name, text(before), text(after)});
  };
  add("submapper", [&of](const image_header& h) {
    return of(h, [&h](const auto&) { return std::to_string(h.submapper); });
  });
  add("console type", [&of](const image_header& h) {
    return of(h, [](const auto& bytes) { return std::string(consoles[bytes[7] & 0x03]); });
  });
  add("work RAM", [&nibble_ram](const image_header& h) { return nibble_ram(h, 10, 0); });
  add("battery-backed RAM", [&nibble_ram](const image_header& h) { return nibble_ram(h, 10, 4); });
  add("CHR-RAM", [&nibble_ram](const image_header& h) { return nibble_ram(h, 11, 0); });
  add("battery-backed CHR-RAM",
      [&nibble_ram](const image_header& h) { return nibble_ram(h, 11, 4); });
  add("timing", [&of](const image_header& h) {
    return of(h, [](const auto& bytes) { return std::string(timings[bytes[12] & 0x03]); });
  });
  add("byte 13", [&of](const image_header& h) {
    return of(h, [](const auto& bytes) { return std::to_string(bytes[13]); });
  });
  add("other ROMs", [&of](const image_header& h) {
    return of(h, [](const auto& bytes) { return std::to_string(bytes[14] & 0x03); });
  });
  add("expansion device", [&of](const image_header& h) {
    return of(h, [](const auto& bytes) { return std::to_string(bytes[15] & 0x3F); });
  });
  return fields;
}

}  // namespace

std::optional<image_header> read_image_header(const std::vector<unsigned char>& image) {
  if (image.size() < nes_header_size) {
    return std::nullopt;
  }
  ines_header::bytes_type bytes{};
  std::copy(image.begin(), image.begin() + nes_header_size, bytes.begin());
  return read_image_header(bytes, image.size());
}

std::optional<image_header> read_image_header(const ines_header::bytes_type& header_bytes,
                                              std::size_t image_size) {
  if (image_size < nes_header_size ||
      !std::equal(ines_magic.begin(), ines_magic.end(), header_bytes.begin())) {
    return std::nullopt;
  }
  image_header header;
  header.bytes = header_bytes;
  const ines_header::bytes_type& bytes = header.bytes;
  header.map_no = static_cast<std::uint16_t>((bytes[6] >> 4) | (bytes[7] & 0xF0));
  header.vertical = (bytes[6] & 0x01) != 0;
  header.battery = (bytes[6] & 0x02) != 0;
  header.trainer = (bytes[6] & 0x04) != 0;
  header.four_screen = (bytes[6] & 0x08) != 0;
  if ((bytes[7] & 0x0C) == 0x08) {
    // NES 2.0's mark, where what it counts fits the image; a signature's
    // byte 7 may have the mark by chance, and then counts nothing a file
    // holds.
    const std::optional<std::int64_t> prg = nes2_size(bytes[4], bytes[9] & 0x0F, prg_unit);
    const std::optional<std::int64_t> chr = nes2_size(bytes[5], bytes[9] >> 4, chr_unit);
    const auto follow =
        static_cast<std::int64_t>(image_size) - static_cast<std::int64_t>(data_offset(header));
    header.nes2 = prg && chr && *prg + *chr <= follow;
  }
  if (header.nes2) {
    header.map_no = static_cast<std::uint16_t>(header.map_no | (bytes[8] & 0x0F) << 8);
    header.submapper = static_cast<std::uint8_t>(bytes[8] >> 4);
    header.prg_size = nes2_size(bytes[4], bytes[9] & 0x0F, prg_unit);
    header.chr_size = nes2_size(bytes[5], bytes[9] >> 4, chr_unit);
    return header;
  }
  header.prg_size = bytes[4] * prg_unit;
  header.chr_size = bytes[5] * chr_unit;
  const auto any_set = [&bytes](std::size_t first) {
    return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(),
                       [](auto b) { return b != 0; });
  };
  header.clean_ines = (bytes[7] & 0x0C) == 0 && !any_set(12);
  if (header.clean_ines) {
    header.vs_system = (bytes[7] & 0x01) != 0;
    header.playchoice = (bytes[7] & 0x02) != 0;
    header.prg_ram = bytes[8];
    header.pal = (bytes[9] & 0x01) != 0;
    header.unused_bytes = (bytes[9] & 0xFE) != 0 || any_set(10);
  } else {
    header.unused_bytes = (bytes[7] & 0x0F) != 0 || any_set(8);
  }
  return header;
}

std::vector<std::string> header_changes(const image_header& before, const image_header& after) {
  std::vector<field> fields = {
      {"format", before.nes2 ? "NES 2.0" : "iNES", after.nes2 ? "NES 2.0" : "iNES"},
      {"mapper", std::to_string(before.map_no), std::to_string(after.map_no)},
      {"program data", size_text(before.prg_size), size_text(after.prg_size)},
      {"character data", size_text(before.chr_size), size_text(after.chr_size)},
      {"mirroring", before.vertical ? "vertical" : "horizontal",
       after.vertical ? "vertical" : "horizontal"},
      {"battery", yes_no(before.battery), yes_no(after.battery)},
      {"trainer", yes_no(before.trainer), yes_no(after.trainer)},
      {"four screens", yes_no(before.four_screen), yes_no(after.four_screen)},
  };
  // iNES 1.0's own fields, where either header is iNES and says them.
  if (!before.nes2 && !after.nes2) {
    const std::vector<field> ines = {
        {"Vs. System", yes_no(before.vs_system), yes_no(after.vs_system)},
        {"PlayChoice-10", yes_no(before.playchoice), yes_no(after.playchoice)},
        {"work RAM (byte 8)", ram_units_text(before.prg_ram), ram_units_text(after.prg_ram)},
        {"TV system", before.pal ? "PAL" : "NTSC", after.pal ? "PAL" : "NTSC"},
    };
    fields.insert(fields.end(), ines.begin(), ines.end());
  }
  if (before.nes2 || after.nes2) {
    const std::vector<field> more = nes2_fields_of(before, after);
    fields.insert(fields.begin() + 2, more.begin(), more.begin() + 1);  // the submapper
    fields.insert(fields.end(), more.begin() + 1, more.end());
  }
  // Bytes an iNES header leaves unused, where they held something: as they
  // stood, and as they are now.
  if (!before.nes2 && !after.nes2 && before.unused_bytes &&
      !std::equal(before.bytes.begin() + 7, before.bytes.end(), after.bytes.begin() + 7)) {
    fields.push_back({"bytes 7 to 15", unused_text(before.bytes), hex_bytes(after.bytes, 7)});
  }
  std::vector<std::string> changes;
  for (const field& f : fields) {
    if (f.before != f.after) {
      changes.push_back(f.name + " " + f.before + " -> " + f.after);
    }
  }
  return changes;
}

std::optional<std::vector<old_disk_side>> find_old_disk_sides(
    const std::vector<unsigned char>& image, const image_header& header) {
  const std::uint8_t counted = header.bytes[4];
  if (header.nes2 || counted == 0 || counted > 16 || counted % 4 != 0 || !header.chr_size) {
    return std::nullopt;
  }
  const std::size_t count = counted / 4;
  const std::size_t first = data_offset(header) + static_cast<std::size_t>(*header.chr_size);
  const auto starts_with = [&image](std::size_t at, std::string_view text) {
    return at <= image.size() && image.size() - at >= text.size() &&
           std::equal(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto starts_block1 = [&starts_with](std::size_t at) {
    return starts_with(at, block1_start);
  };
  // A side as a disk file holds it: block 1 first, or a disk file's own
  // header and then block 1.
  const auto starts_side = [&starts_with, &starts_block1](std::size_t at) {
    return starts_block1(at) || (starts_with(at, fds_magic) && starts_block1(at + fds_header_size));
  };
  if (first >= image.size() || !starts_side(first)) {
    return std::nullopt;
  }
  const std::size_t rest = image.size() - first;
  std::vector<old_disk_side> sides;
  for (const std::size_t size : usual_side_sizes) {
    if (rest == size * count) {
      for (std::size_t i = 0; i < count; ++i) {
        sides.push_back({first + i * size, size});
      }
      if (std::all_of(sides.begin(), sides.end(), [&starts_side](const old_disk_side& side) {
            return starts_side(side.offset);
          })) {
        return sides;
      }
      sides.clear();
    }
  }
  // One side of another size: all that follows, whatever its files hold
  // (a file may hold block 1's text).
  if (count == 1) {
    sides.push_back({first, rest});
    return sides;
  }
  // Sides of other sizes: each starts with its block 1, 56 bytes long.
  std::vector<std::size_t> starts = {first};
  for (std::size_t at = first + 56; at < image.size(); ++at) {
    if (starts_block1(at)) {
      starts.push_back(at);
      at += 55;
    }
  }
  if (starts.size() != count) {
    return sides;
  }
  starts.push_back(image.size());
  for (std::size_t i = 0; i < count; ++i) {
    sides.push_back({starts[i], starts[i + 1] - starts[i]});
  }
  return sides;
}

}  // namespace trellim
