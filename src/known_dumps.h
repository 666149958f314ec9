// The list of dumps: dumps of NES games as the GoodNES database named them,
// good, bad, overdumped and changed (hacks, translations, pirate releases),
// from the list that Debian's mame-data package installs beside the
// cartridge list (licence CC0-1.0). Each is keyed by the CRC-32 of its
// program data followed by its character data, and by the two sizes.
// tools/make_known_cartridges.py writes the list itself, known_dumps_list.cpp,
// with the dumps whose data the cartridge list does not know: that list is
// looked in first, and its answer stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "known_cartridges.h"

namespace trellim {

// The generated list: `count` dumps sorted by name, one array per field.
namespace dump_list {
extern const std::size_t count;
extern const string_table names;
extern const std::uint32_t size_pairs[][2];  // program and character data, in bytes
extern const std::uint8_t sizes[];           // an index into size_pairs
extern const std::int16_t map_no[];          // -1 where the list gives none
extern const std::int16_t origin[];  // the cartridge list's entry whose board gave map_no, or -1
// A dump_standing (bits 0 and 1); the dump's header's mirroring (2 and 3, a
// listed_mirroring) and battery bit (4).
extern const std::uint8_t standing[];
// For a bad dump, the good dump of its game: the cartridge list's entry of
// its data (0 and up), or the dump -2 - good of this list; -1 for none.
extern const std::int16_t good[];
// NES 2.0 timing (bits 0, 1), console type (2, 3); bit 4: the INST ROM
// ends the character data; bits 5, 6: the timing's timing_basis.
extern const std::uint8_t system[];
// The dumps in the order of their key: the CRC-32 of the program data
// followed by the character data, then the two sizes.
extern const std::uint16_t by_crc[];
// The dumps' CRC-32s in the order of by_crc, as four planes of `count`
// bytes, the highest byte's first: sorted, the higher bytes compress well.
extern const std::uint8_t sorted_crc[];
}  // namespace dump_list

// What the list says of a dump.
enum class dump_standing : std::uint8_t { not_said, verified, bad, overdumped };

struct known_dump {
  std::string name;
  std::optional<std::uint16_t> map_no;  // up to 4095
  // The cartridge whose board gave the number: another dump of the same
  // game, whose data the cartridge list knows. None when the number is the
  // list of dumps' own. Its NES 2.0 fields are the dump's.
  std::optional<known_cartridge> origin;
  // The NES 2.0 timing and console type that the codes in the dump's name
  // give (GoodNES's countries, "(VS)", "(PC10)").
  std::uint8_t timing = 0;
  timing_basis timing_from = timing_basis::regions;
  std::uint8_t console = 0;
  // The last 8 KiB of the character data is a PlayChoice-10's INST ROM,
  // which some of the list's PlayChoice-10 dumps count into it.
  bool inst_rom = false;
  dump_standing standing = dump_standing::not_said;
  // What the dump's own header said in byte 6.
  listed_mirroring mirroring = listed_mirroring::not_said;
  bool battery = false;
  // For a bad dump: the good dump of the same game, by its name (the
  // cartridge list's title where that list knows its data), the CRC-32 of
  // its data and its size in bytes.
  struct good_dump {
    std::string name;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
  };
  std::optional<good_dump> good;
};

// The data of dump `index` (below dump_list::count).
[[nodiscard]] data_key dump_prg(std::size_t index);
[[nodiscard]] data_key dump_chr(std::size_t index);
// The CRC-32 of the dump's program data followed by its character data.
[[nodiscard]] std::uint32_t dump_crc(std::size_t index);

// Dump `index` as the list names it.
[[nodiscard]] known_dump describe_dump(std::size_t index);

// The dump whose data is the set's program data followed by its character
// data, with the same sizes, or nothing. `prg` and `chr` are keyed as for
// find_known_cartridge; their CRC-32s are combined, never read again. A
// binary search: some fifteen comparisons.
[[nodiscard]] std::optional<known_dump> find_known_dump(data_key prg, data_key chr);

// What the list's standing means for the image, in the converter's words:
// for a bad dump, "a known bad dump: the image may not run", followed by
// "; the list's good dump of this game is NAME, CRC-32 XXXXXXXX over N
// bytes" where it names one; for an overdump, "overdumped: the data is
// larger than the cartridge's chips; such images usually run". Empty for
// any other standing.
[[nodiscard]] std::string standing_text(const known_dump& dump);

}  // namespace trellim
