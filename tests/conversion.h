// What the black-box tests of a cartridge conversion share: the fixture with
// a set "game" of made-up data and the image a complete run of it makes,
// cartridges picked from the list of known cartridges and dumps from the
// list of dumps, and the sizes the tests count in.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "blackbox.h"
#include "crc32.h"
#include "expected_texts.h"
#include "known_cartridges.h"
#include "known_dumps.h"

namespace trellim::testing {

using names = std::vector<std::string>;

inline constexpr std::size_t kib = 1024;
inline constexpr std::size_t mib = 1024 * kib;

// Cartridges picked from the list of known cartridges, with the data that
// has their checksums; the data itself is made up.
struct listed_set {
  known_cartridge cartridge;
  std::string prg;
  std::string chr;  // empty for a board with character RAM
};

// The first cartridge of the list that `wanted` accepts, given the
// cartridge and the sizes of its program and character data; one the list
// marks a bad dump only with `bad_dump`, else never.
template <typename wanted_t>
listed_set pick_listed_sized(wanted_t wanted, bool bad_dump = false) {
  for (std::size_t i = 0; i < known_list::count; ++i) {
    const data_key prg = known_prg(i);
    const data_key chr = known_chr(i);
    const known_cartridge cartridge = describe(i);
    if (cartridge.bad_dump == bad_dump && prg.size < 4 * static_cast<std::int64_t>(mib) &&
        chr.size < 2 * static_cast<std::int64_t>(mib) && wanted(cartridge, prg.size, chr.size)) {
      return {cartridge, data_with_crc(static_cast<std::size_t>(prg.size), 1, prg.crc),
              chr.size == 0 ? std::string()
                            : data_with_crc(static_cast<std::size_t>(chr.size), 2, chr.crc)};
    }
  }
  ADD_FAILURE() << "no such cartridge in the list";
  return {};
}

// The first cartridge of the list with sizes the header can count in whole
// units that `wanted` accepts, given the cartridge and the size of its
// character data.
template <typename wanted_t>
listed_set pick_listed(wanted_t wanted) {
  return pick_listed_sized(
      [&wanted](const known_cartridge& cartridge, std::int64_t prg, std::int64_t chr) {
        return prg % 16384 == 0 && chr % 8192 == 0 && wanted(cartridge, chr);
      });
}

// Dumps picked from the list of dumps, with made-up data whose program and
// character data together have the dump's CRC-32.
struct dumped_set {
  known_dump dump;
  std::string prg;
  std::string chr;  // empty when the dump has no character data
};

// The first dump of the list that `wanted` accepts, given the dump and the
// sizes of its program and character data.
template <typename wanted_t>
dumped_set pick_dump(wanted_t wanted) {
  for (std::size_t i = 0; i < dump_list::count; ++i) {
    const std::int64_t prg_size = dump_prg(i).size;
    const std::int64_t chr_size = dump_chr(i).size;
    const known_dump dump = describe_dump(i);
    if (prg_size < 4 * static_cast<std::int64_t>(mib) &&
        chr_size < 2 * static_cast<std::int64_t>(mib) && wanted(dump, prg_size, chr_size)) {
      if (chr_size == 0) {
        return {dump, data_with_crc(static_cast<std::size_t>(prg_size), 1, dump_crc(i)), {}};
      }
      // The program data is what it is; the character data makes up the
      // rest: CRC(prg + chr) = CRC(prg) shifted by chr's length, plus CRC(chr).
      std::string prg = data(static_cast<std::size_t>(prg_size), 1);
      crc32 prg_crc;
      prg_crc.update(reinterpret_cast<const unsigned char*>(prg.data()), prg.size());
      const std::uint32_t chr_crc =
          dump_crc(i) ^ crc32_combine(prg_crc.value(), 0, static_cast<std::uint64_t>(chr_size));
      return {dump, std::move(prg), data_with_crc(static_cast<std::size_t>(chr_size), 2, chr_crc)};
    }
  }
  ADD_FAILURE() << "no such dump in the list";
  return {};
}

// A parameter line whose letters say what a list says of a cartridge:
// 'H' for vertical mirroring, 'N' for four screens, 'E' at position 14 for
// a battery; with `no_chr`, 'T' at position 2.
inline std::string prm_for(listed_mirroring mirroring, bool battery, bool no_chr = false) {
  std::string line(15, ' ');
  line[0] = mirroring == listed_mirroring::vertical      ? 'H'
            : mirroring == listed_mirroring::four_screen ? 'N'
                                                         : 'V';
  if (no_chr) {
    line[2] = 'T';
  }
  if (battery) {
    line[14] = 'E';
  }
  return line;
}
inline std::string prm_for(const known_cartridge& cartridge, bool no_chr = false) {
  return prm_for(cartridge.mirroring, cartridge.battery, no_chr);
}

class conversion : public blackbox {
 protected:
  // A cartridge set "game" with the given parameter line and data sizes.
  void cartridge(const std::string& prm, std::size_t prg_size, std::size_t chr_size) const {
    write_file("game.prm", prm);
    write_file("game.prg", data(prg_size, 1));
    write_file("game.chr", data(chr_size, 2));
  }
  // The output a complete cartridge run of `cartridge` gives.
  static std::string game_nes(std::uint8_t byte6, std::size_t prg_size, std::size_t chr_size) {
    return header(static_cast<std::uint8_t>(prg_size / 16384),
                  static_cast<std::uint8_t>(chr_size / 8192), byte6, 0) +
           data(prg_size, 1) + data(chr_size, 2);
  }
  // The set "game" of `prg` and of `chr`, or without character data when
  // `chr` is empty (the parameter line then says so), over an earlier
  // output; returns what a run prints before any word of the lists: the
  // banner and the files' report lines. The parameter line says what the
  // list says of `cartridge`'s board where one is given, else 'H'.
  std::string listed_set_files(const std::string& prg, const std::string& chr,
                               const known_cartridge* cartridge = nullptr) const {
    write_file("game.prm", cartridge != nullptr ? prm_for(*cartridge, chr.empty())
                           : chr.empty()        ? "H.T"
                                                : "H");
    write_file("game.prg", prg);
    std::string expected = banner() + report("game.prg", static_cast<long long>(prg.size()));
    if (!chr.empty()) {
      write_file("game.chr", chr);
      expected += report("game.chr", static_cast<long long>(chr.size()));
    }
    write_file("game.NES", "earlier output");
    return expected;
  }
  static void expect_no_error_stream(const run_result& result) {
    if (!launched()) {
      EXPECT_EQ(result.err, "");
    }
  }
};

}  // namespace trellim::testing
