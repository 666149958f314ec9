/*
 * Finds a dump by the CRC-32 of its program and character data taken together, plus the two sizes,
 * and unpacks its entry into a known_dump. find_known_dump combines the set's two CRC-32s into
 * that key, searches by_crc's order through key_at, and hands the index to describe_dump. That
 * draws on the cartridge list for the origin and for some good dumps, and standing_text words the
 * result.
 */
#include "known_dumps.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "crc32.h"

namespace trellim {

namespace {

// The key the list is ordered by: the CRC-32, then the two sizes.
using dump_key = std::tuple<std::uint32_t, std::int64_t, std::int64_t>;

// The CRC-32 of the dump at `position` in by_crc's order.
std::uint32_t sorted_crc(std::size_t position) {
  return planar_crc(dump_list::sorted_crc, dump_list::count, position);
}

// The key of the dump at `position` in by_crc's order.
dump_key key_at(std::size_t position) {
  const std::size_t index = dump_list::by_crc[position];
  return {sorted_crc(position), dump_prg(index).size, dump_chr(index).size};
}

}  // namespace

data_key dump_prg(std::size_t index) {
  // The CRC-32 stays 0 because the list holds only the one for both kinds of data together, so
  // this key serves for its size and must not be compared with a set's.
  return {dump_list::size_pairs[dump_list::sizes[index]][0], 0};
}

data_key dump_chr(std::size_t index) {
  return {dump_list::size_pairs[dump_list::sizes[index]][1], 0};
}

std::uint32_t dump_crc(std::size_t index) {
  // The list keeps the CRC-32s in by_crc's order only; this is asked for
  // the good dump a bad one names, not in a search.
  const std::uint16_t* const begin = dump_list::by_crc;
  // A scan from index back to position; `index` must be below the count to be found.
  const std::uint16_t* const found = std::find(begin, begin + dump_list::count, index);
  return sorted_crc(static_cast<std::size_t>(found - begin));
}

known_dump describe_dump(std::size_t index) {
  known_dump dump;
  dump.name = listed_string(dump_list::names, index);
  if (dump_list::map_no[index] >= 0) {
    dump.map_no = static_cast<std::uint16_t>(dump_list::map_no[index]);
  }
  if (dump_list::origin[index] >= 0) {
    dump.origin = describe(static_cast<std::size_t>(dump_list::origin[index]));
  }
  // A standing byte of 0x16 is a bad dump (2) with horizontal mirroring (1) and a battery.
  dump.standing = static_cast<dump_standing>(dump_list::standing[index] & 0x03U);
  dump.mirroring = static_cast<listed_mirroring>((dump_list::standing[index] >> 2) & 0x03U);
  dump.battery = (dump_list::standing[index] & 0x10U) != 0;
  // A system byte of 0x38 gives timing 0, console type 2, an INST ROM and world_as_ntsc.
  dump.timing = static_cast<std::uint8_t>(dump_list::system[index] & 0x03U);
  dump.console = static_cast<std::uint8_t>((dump_list::system[index] >> 2) & 0x03U);
  dump.inst_rom = (dump_list::system[index] & 0x10U) != 0;
  dump.timing_from = static_cast<timing_basis>((dump_list::system[index] >> 5) & 0x03U);
  const std::int16_t good = dump_list::good[index];
  // The sign picks the list: 0 and up is a cartridge entry, -2 and down a dump here, and -1 passes
  // both branches and leaves `good` empty.
  if (good >= 0) {
    const auto entry = static_cast<std::size_t>(good);
    const data_key prg = known_prg(entry);
    const data_key chr = known_chr(entry);
    dump.good = known_dump::good_dump{
        describe(entry).title,
        crc32_combine(prg.crc, chr.crc, static_cast<std::uint64_t>(chr.size)), prg.size + chr.size};
  } else if (good <= -2) {
    // -2 is row 0 and -7 is row 5. Only the row's name, CRC-32 and sizes are read, so
    // describe_dump does not call itself.
    const auto row = static_cast<std::size_t>(-2 - good);
    dump.good = known_dump::good_dump{listed_string(dump_list::names, row), dump_crc(row),
                                      dump_prg(row).size + dump_chr(row).size};
  }
  return dump;
}

std::optional<known_dump> find_known_dump(data_key prg, data_key chr) {
  // The program data's CRC-32 goes first, as the list's key does; swapping the two would give
  // another value.
  const dump_key wanted{crc32_combine(prg.crc, chr.crc, static_cast<std::uint64_t>(chr.size)),
                        prg.size, chr.size};
  // The positions are in by_crc's order.
  const std::optional<std::size_t> position = find_sorted(dump_list::count, key_at, wanted);
  if (!position) {
    return std::nullopt;
  }
  return describe_dump(dump_list::by_crc[*position]);
}

std::string standing_text(const known_dump& dump) {
  switch (dump.standing) {
    case dump_standing::bad: {
      std::string text = "a known bad dump: the image may not run";
      if (dump.good) {
        // Eight digits and the closing null; leading zeros are kept, so 0xABCD prints as 0000ABCD.
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(dump.good->crc));
        text += "; the list's good dump of this game is " + std::string(dump.good->name) +
                ", CRC-32 " + crc + " over " + std::to_string(dump.good->size) + " bytes";
      }
      return text;
    }
    case dump_standing::overdumped:
      return "overdumped: the data is larger than the cartridge's chips; such images usually run";
    case dump_standing::not_said:
    case dump_standing::verified:
      break;
  }
  return {};
}

}  // namespace trellim
