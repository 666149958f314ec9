// What a NES 2.0 header says of a cartridge set beyond its sizes, its
// mapper number and the parameter line's letters: the submapper, the RAM
// sizes, the timing, the console type and the expansion device. They come
// from the lists where a list knows the set, and otherwise from what the
// set itself implies, and then they are guesses, which the run names in its
// advice. Pure: nothing here does I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "known_cartridges.h"
#include "known_dumps.h"
#include "nes_header.h"

namespace trellim {

// The facts of the set that the fields depend on.
struct set_facts {
  std::uint16_t map_no = 0;                     // the number the header gets
  std::optional<std::uint8_t> submapper_given;  // from "N.S"
  bool has_chr_data = false;
  bool battery_letter = false;  // 'E' at position 14 of the parameter line
};

struct nes2_choice {
  nes2_fields fields;
  // The fields that no list gave, as the advice names them ("submapper 0,
  // no work RAM, ..."); empty when a list gave them all.
  std::string guesses;
  // The battery letter is set where a list gives the set no battery-backed
  // RAM: the battery bit stands alone, which the run says.
  bool battery_alone = false;
};

// The fields for a set that the cartridge list knows as `known`, or the list
// of dumps as `dump`, or neither. A list's submapper counts only for the
// number the list gives; a submapper given counts always. With no character
// data and no CHR-RAM from a list, the header gets 8 KiB of it, a guess;
// with the battery letter and no list, 8 KiB of battery-backed RAM, a guess.
// A Vs. System board's PPU and hardware type (byte 13) no list gives: any
// RP2C03 and normal hardware, a guess.
[[nodiscard]] nes2_choice choose_nes2_fields(const std::optional<known_cartridge>& known,
                                             const std::optional<known_dump>& dump,
                                             const set_facts& facts);

// The fields as the report says them: "submapper 0, work RAM none,
// battery-backed RAM 8192 bytes, CHR-RAM none, battery-backed CHR-RAM none,
// timing NTSC, console NES or Famicom".
[[nodiscard]] std::string nes2_fields_text(const nes2_fields& fields);

}  // namespace trellim
