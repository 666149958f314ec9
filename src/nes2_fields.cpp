/*
 * Settles the NES 2.0 header fields for one set and words them for the report. Values come from a
 * listed cartridge, else from a dump, else from defaults, and each one the lists do not settle is
 * also added to a list of guesses for the caller to show. The submapper given by the user and the
 * CHR-RAM fallback are applied last, because they act on whatever the earlier steps chose.
 */
#include "nes2_fields.h"

#include <string_view>

namespace trellim {

namespace {

constexpr std::uint8_t shift_8_kib = 7;  // 64 << 7 = 8192 bytes

std::string ram_text(std::string_view what, std::uint8_t shift) {
  // A shift of 0 means no RAM, not 64 << 0 = 64 bytes, so it needs its own wording.
  if (shift == 0) {
    return "no " + std::string(what);
  }
  return std::string(what) + " " + std::to_string(64L << shift) + " bytes";
}

std::string timing_text(std::uint8_t timing) {
  constexpr const char* names[] = {"NTSC", "PAL", "several regions", "Dendy"};
  // The mask keeps the index within the four names whatever the upper bits hold.
  return std::string("timing ") + names[timing & 3U];
}

void add(std::string& list, const std::string& item) {
  list += list.empty() ? item : ", " + item;
}

// The timing a list's regions or publisher only suggest, as the advice
// names it; empty where the list's regions say it.
std::string timing_guess(std::uint8_t timing, timing_basis basis) {
  switch (basis) {
    case timing_basis::world_as_ntsc:
      return timing_text(timing) +
             " (the list says World, but not that the same data was sold in PAL regions)";
    case timing_basis::chinese_publisher:
      return timing_text(timing) + " (an original game of a Chinese publisher the list names)";
    case timing_basis::unlicensed:
      return timing_text(timing) + " (an unlicensed game, of no publisher known for Dendy)";
    case timing_basis::regions:
      break;
  }
  return {};
}

}  // namespace

nes2_choice choose_nes2_fields(const std::optional<known_cartridge>& known,
                               const std::optional<known_dump>& dump, const set_facts& facts) {
  nes2_choice choice;
  nes2_fields& fields = choice.fields;
  // The cartridge the fields come from: the one the cartridge list knows, or
  // the one whose board numbered the dump.
  const known_cartridge* cartridge = nullptr;
  std::optional<std::uint16_t> listed_number;
  // The cartridge list wins over the dump list. A dump numbered from a board borrows that
  // cartridge's fields but keeps its own number for the comparison below.
  if (known) {
    cartridge = &*known;
    listed_number = known->map_no;
  } else if (dump) {
    cartridge = dump->origin ? &*dump->origin : nullptr;
    listed_number = dump->map_no;
  }
  if (cartridge != nullptr) {
    fields = cartridge->nes2;
    // A submapper has meaning only within its mapper: if the list says mapper 4, submapper 3 and
    // the run uses mapper 5, the 3 is dropped.
    if (listed_number != facts.map_no) {
      fields.submapper = 0;
    }
    // True when the letter is set but the list gives neither kind of battery-backed RAM. The
    // listed sizes stand; without a listed cartridge, the letter leads to an assumed 8 KiB
    // instead.
    choice.battery_alone =
        facts.battery_letter && fields.prg_nvram_shift == 0 && fields.chr_nvram_shift == 0;
    if (const std::string guess = timing_guess(fields.timing, cartridge->timing); !guess.empty()) {
      add(choice.guesses, guess);
    }
  } else {
    if (!facts.submapper_given) {
      add(choice.guesses, "submapper 0");
    }
    add(choice.guesses, ram_text("work RAM", 0));
    if (facts.battery_letter) {
      fields.prg_nvram_shift = shift_8_kib;
      add(choice.guesses, ram_text("battery-backed RAM", shift_8_kib) + " (the battery letter)");
    } else {
      add(choice.guesses, ram_text("battery-backed RAM", 0));
    }
    // A dump that reaches this branch has no origin cartridge, so it supplies only timing and
    // console.
    if (dump) {
      fields.timing = dump->timing;
      fields.console = dump->console;
      if (const std::string guess = timing_guess(dump->timing, dump->timing_from); !guess.empty()) {
        add(choice.guesses, guess);
      }
    } else {
      add(choice.guesses, timing_text(0));
    }
  }
  if (fields.console == 1) {
    add(choice.guesses, "Vs. PPU any RP2C03 and normal Vs. hardware");
  }
  // Comes after the lists' values and the reset to 0, so the submapper given replaces both.
  if (facts.submapper_given) {
    fields.submapper = *facts.submapper_given;
  }
  // With no character data and no CHR RAM of either kind, the header would describe no pattern
  // memory at all, so 8192 bytes are assumed and reported as a guess.
  if (!facts.has_chr_data && fields.chr_ram_shift == 0 && fields.chr_nvram_shift == 0) {
    fields.chr_ram_shift = shift_8_kib;
    add(choice.guesses, ram_text("CHR-RAM", shift_8_kib) + " (no character data)");
  }
  return choice;
}

std::string nes2_fields_text(const nes2_fields& fields) {
  constexpr const char* consoles[] = {"NES or Famicom", "Vs. System", "PlayChoice-10", "extended"};
  // ram_text's words, for a field the header says: "work RAM none".
  const auto ram = [](std::string_view what, std::uint8_t shift) {
    std::string said(what);
    if (shift == 0) {
      return said.append(" none");
    }
    return said.append(" ").append(std::to_string(64L << shift)).append(" bytes");
  };
  std::string text = "submapper ";
  text.append(std::to_string(fields.submapper))
      .append(", ")
      .append(ram("work RAM", fields.prg_ram_shift))
      .append(", ")
      .append(ram("battery-backed RAM", fields.prg_nvram_shift))
      .append(", ")
      .append(ram("CHR-RAM", fields.chr_ram_shift))
      .append(", ")
      .append(ram("battery-backed CHR-RAM", fields.chr_nvram_shift))
      .append(", ")
      .append(timing_text(fields.timing))
      .append(", console ")
      .append(consoles[fields.console & 3U]);
  return text;
}

}  // namespace trellim
