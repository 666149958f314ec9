#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "known_cartridges.h"
#include "known_dumps.h"
#include "messages.h"
#include "nes2_fields.h"
#include "platform.h"
#include "run_state.h"

namespace trellim {

namespace {

// What the lists say of the data, into the collection's outcome: the
// title, board and standing, and the number where the run takes it.
void note_listed(const run_state& state, const std::optional<known_cartridge>& known,
                 const std::optional<known_dump>& dump) {
  run_outcome* const outcome = state.outcome;
  if (outcome == nullptr) {
    return;
  }
  if (known) {
    outcome->title = known->title;
    outcome->board = known->board;
    outcome->standing = known->bad_dump ? std::string(messages::bad_cartridge_dump) : "";
  } else if (dump) {
    outcome->title = dump->name;
    outcome->board = dump->origin ? dump->origin->board : "";
    outcome->standing = standing_text(*dump);
  }
}

// The command that converts the set alone, for the collection's line, when
// the number is what stopped the run: with a number to find, or with --nes2
// where only a NES 2.0 header holds the list's.
void note_alone(const run_state& state, bool nes2_holds_it) {
  if (state.outcome == nullptr) {
    return;
  }
  state.outcome->alone = nes2_holds_it ? command_for(state, state.pasofile, "--nes2 ") + " auto"
                                       : command_for(state, state.pasofile) + " NUMBER";
}

// Advice when the list knows the set under another number than `map_no`:
// one board with another number, or boards that disagree, none of them on
// `map_no`.
void advise_on_listed_number(const known_cartridge& known, std::uint16_t map_no) {
  if (known.map_no && *known.map_no != map_no) {
    messages::advise(messages::advice_listed_otherwise,
                     {known.title, known.board, std::to_string(*known.map_no)});
  }
  const bool listed =
      std::any_of(known.boards.begin(), known.boards.end(),
                  [map_no](const listed_board& board) { return board.map_no == map_no; });
  if (!known.boards.empty() && !listed) {
    messages::advise(messages::advice_listed_boards, {known.title, board_choices(known)});
  }
  if (known.bad_dump) {
    messages::advise(messages::advice_cartridge_standing,
                     {known.title, messages::bad_cartridge_dump});
  }
}

// Advice when the list of dumps knows the set under another number than
// `map_no`, or calls it bad or overdumped.
void advise_on_dump(const known_dump& dump, std::uint16_t map_no) {
  if (dump.map_no && *dump.map_no != map_no) {
    const std::string listed = std::to_string(*dump.map_no);
    if (dump.origin) {
      messages::advise(messages::advice_dump_otherwise_from_board,
                       {dump.name, listed, dump.origin->board, dump.origin->title});
    } else {
      messages::advise(messages::advice_dump_otherwise, {dump.name, listed});
    }
  }
  const std::string standing = standing_text(dump);
  if (!standing.empty()) {
    messages::advise(messages::advice_dump_standing, {dump.name, standing});
  }
}

// Puts the number a list gives into the run and its header.
void take_listed_number(run_state& state, std::uint16_t map_no) {
  state.map_no = map_no;
  state.nes_header.set_map_no(map_no);
}

// --nes2: the NES 2.0 fields from the lists, or guessed, into the header;
// advice names the guesses. A PlayChoice-10's INST ROM, which some dumps of
// the list of dumps count into the character data, follows the character
// data in a NES 2.0 image and is not counted in it; the dump's key holds
// the whole file, so the set's character data is the list's.
void take_nes2_fields(run_state& state, const std::optional<known_cartridge>& known,
                      const std::optional<known_dump>& dump) {
  const std::int64_t inst_rom = dump && dump->inst_rom && state.chr_size >= chr_unit ? chr_unit : 0;
  const nes2_choice choice =
      choose_nes2_fields(known, dump,
                         {state.map_no, state.submapper_given, state.chr_size - inst_rom != 0,
                          state.prm_line.at(14) == 'E'});
  state.nes_header.apply_nes2_fields(state.map_no, choice.fields);
  if (inst_rom != 0) {
    state.nes_header.set_chr_count(state.chr_size - inst_rom);
    messages::advise(messages::advice_inst_rom, {state.names.chr});
  }
  if (!state.fix) {
    messages::print(messages::nes2_line, {nes2_fields_text(choice.fields)});
  }
  if (!choice.guesses.empty()) {
    messages::advise(messages::advice_nes2_guesses, {choice.guesses});
  }
  if (choice.battery_alone) {
    messages::advise(messages::advice_battery_alone, {});
  }
}

// Whether the header asked for holds the listed number: an iNES header
// holds 0 to 255, a NES 2.0 header up to 4095. Returns false after printing
// what the run ends with, and advice that names --nes2.
bool fits_the_header(const run_state& state, std::string_view name, std::uint16_t map_no) {
  if (state.nes2 || map_no <= 255) {
    return true;
  }
  messages::print(messages::auto_needs_nes2, {name, std::to_string(map_no)});
  messages::advise(messages::advice_nes2_auto, {command_for(state, state.pasofile, "--nes2 ")});
  note_alone(state, true);
  return false;
}

// The report's line on a cartridge the list marks a bad dump, after what the
// list said of it, whether the run goes on or not.
void report_cartridge_standing(const known_cartridge& known) {
  if (known.bad_dump) {
    messages::print(messages::dump_standing, {messages::bad_cartridge_dump});
  }
}

// "auto" with a cartridge of the cartridge list: its number, or why there is
// none. Returns false after printing the message that ends the run.
bool take_cartridge_number(run_state& state, const known_cartridge& known) {
  if (!known.boards.empty() || !known.map_no) {
    if (!known.boards.empty()) {
      messages::print(messages::auto_boards_disagree, {known.title, board_choices(known)});
    } else {
      messages::print(messages::auto_no_number, {known.title, known.board});
    }
    report_cartridge_standing(known);
    if (known.no_number) {
      messages::advise(messages::advice_no_number_exists, {known.board});
    } else {
      messages::advise(
          known.boards.empty() ? messages::advice_give_number : messages::advice_choose_board,
          {command_for(state, state.pasofile)});
      note_alone(state, false);
    }
    return false;
  }
  if (!fits_the_header(state, known.title, *known.map_no)) {
    report_cartridge_standing(known);
    return false;
  }
  take_listed_number(state, *known.map_no);
  messages::print(messages::known_cartridge,
                  {known.title, known.board, std::to_string(*known.map_no)});
  report_cartridge_standing(known);
  return true;
}

// "auto" with a dump that only the list of dumps knows: its number, where
// the number came from, and the list's standing. Returns false after
// printing the message that ends the run.
bool take_dump_number(run_state& state, const known_dump& dump) {
  const std::string standing = standing_text(dump);
  if (!dump.map_no) {
    messages::print(messages::auto_dump_no_number, {dump.name});
    if (!standing.empty()) {
      messages::print(messages::dump_standing, {standing});
    }
    messages::advise(messages::advice_give_number, {command_for(state, state.pasofile)});
    note_alone(state, false);
    return false;
  }
  if (!fits_the_header(state, dump.name, *dump.map_no)) {
    if (!standing.empty()) {
      messages::print(messages::dump_standing, {standing});
    }
    return false;
  }
  take_listed_number(state, *dump.map_no);
  const std::string map_no = std::to_string(*dump.map_no);
  if (dump.origin) {
    messages::print(messages::known_dump_from_board,
                    {dump.name, map_no, dump.origin->board, dump.origin->title});
  } else {
    messages::print(messages::known_dump, {dump.name, map_no});
  }
  if (!standing.empty()) {
    messages::print(messages::dump_standing, {standing});
  }
  return true;
}

// The size and CRC-32 of a chip, for the report: "8192 bytes, CRC-32
// 1A2B3C4D".
std::string chip_text(const data_key& key) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string crc;
  for (int shift = 28; shift >= 0; shift -= 4) {
    crc += digits[(key.crc >> shift) & 0x0F];
  }
  return std::to_string(key.size) + " bytes, CRC-32 " + crc;
}

// A set's data that the lists do not know as a whole, one chip of which is
// listed: the entries with that chip, and which chip it is.
struct chip_match {
  std::vector<std::size_t> entries;
  bool chr = false;  // the character data matched, not the program data
};

std::optional<chip_match> match_one_chip(const run_state& state) {
  const data_key prg{state.prg_size, state.prg_crc.value()};
  const data_key chr{state.chr_size, state.chr_crc.value()};
  if (std::vector<std::size_t> found = cartridges_with_chip(false, prg); !found.empty()) {
    return chip_match{std::move(found), false};
  }
  if (std::vector<std::size_t> found = cartridges_with_chip(true, chr); !found.empty()) {
    return chip_match{std::move(found), true};
  }
  return std::nullopt;
}

// The cartridges with the chip, by title, for a line: "A, B and 2 more".
std::string titles_of(const chip_match& match) {
  std::string titles = describe(match.entries.front()).title;
  if (match.entries.size() == 2) {
    titles += " and " + describe(match.entries[1]).title;
  } else if (match.entries.size() > 2) {
    titles += " and " + std::to_string(match.entries.size() - 1) + " more";
  }
  return titles;
}

// The numbers of the cartridges with the chip, each once: "4, 118, none".
std::string numbers_of(const chip_match& match) {
  std::vector<std::string> numbers;
  for (const std::size_t index : match.entries) {
    const known_cartridge cartridge = describe(index);
    std::vector<std::optional<std::uint16_t>> listed = {cartridge.map_no};
    if (!cartridge.boards.empty()) {
      listed.clear();
      std::transform(cartridge.boards.begin(), cartridge.boards.end(), std::back_inserter(listed),
                     [](const listed_board& board) { return board.map_no; });
    }
    for (const std::optional<std::uint16_t>& number : listed) {
      const std::string text = number ? std::to_string(*number) : "none";
      if (std::find(numbers.begin(), numbers.end(), text) == numbers.end()) {
        numbers.push_back(text);
      }
    }
  }
  std::string joined;
  for (const std::string& number : numbers) {
    joined.append(joined.empty() ? "" : ", ").append(number);
  }
  return joined;
}

// What differs from the listed cartridge `listed` of the set's data, where
// `match` is one of its chips.
std::string difference(const run_state& state, const chip_match& match,
                       const known_cartridge& listed, std::size_t index) {
  const data_key other = match.chr ? known_prg(index) : known_chr(index);
  const data_key own = match.chr ? data_key{state.prg_size, state.prg_crc.value()}
                                 : data_key{state.chr_size, state.chr_crc.value()};
  const char* const same = match.chr ? "character data" : "program data";
  const char* const differs = match.chr ? "program data" : "character data";
  return std::string("the ") + same + " is " + listed.title + "'s; the " + differs + " (" +
         chip_text(own) + ") is not its (" + chip_text(other) + "): a hack or a translation?";
}

// Data that no list knows as a whole, one chip of which a listed cartridge
// has: with "auto", the character data missing is what stops the run (it
// says which file to find); else the cartridge's number where every
// cartridge with that chip has the same, said as probable, or the numbers
// they have. With a number given, advice. Returns false after printing why
// the run ends; `taken` says whether the chip decided anything.
bool identify_by_chip(run_state& state, bool& taken) {
  taken = false;
  const std::optional<chip_match> match = match_one_chip(state);
  if (!match) {
    return true;
  }
  taken = true;
  const std::size_t index = match->entries.front();
  const known_cartridge listed = describe(index);
  const bool chr_missing = !match->chr && state.chr_size == 0 && known_chr(index).size > 0;
  const std::string command = command_for(state, state.pasofile);
  if (chr_missing) {
    const std::string chr_size = std::to_string(known_chr(index).size);
    const std::string why = state.prm_line.looks_for_chr()
                                ? state.names.chr + " not found"
                                : "the parameter line says there is none";
    if (state.outcome != nullptr) {
      state.outcome->title = listed.title;
      state.outcome->board = listed.board;
      state.outcome->probable = true;
    }
    messages::advise(messages::advice_chr_missing, {state.names.chr, chr_size, state.names.prg});
    if (state.map_no_from_list) {
      messages::print(messages::auto_chr_missing, {listed.title, chr_size, why});
      return false;
    }
    return true;
  }
  const std::string said = difference(state, *match, listed, index);
  const std::string numbers = numbers_of(*match);
  const bool one_number =
      listed.boards.empty() && listed.map_no && numbers == std::to_string(*listed.map_no);
  if (!state.map_no_from_list) {
    const std::string listed_number = listed.map_no ? std::to_string(*listed.map_no) : "none";
    if (!one_number || *listed.map_no != state.map_no) {
      messages::advise(messages::advice_chip_given,
                       {match->chr ? "character data" : "program data", listed.title, listed.board,
                        one_number ? listed_number : numbers, said});
    }
    return true;
  }
  if (!one_number) {
    messages::print(messages::auto_chip_numbers,
                    {match->chr ? "character data" : "program data", titles_of(*match), numbers});
    messages::advise(messages::advice_chip_numbers,
                     {match->chr ? "character data" : "program data", titles_of(*match), command});
    note_alone(state, false);
    return false;
  }
  if (!fits_the_header(state, listed.title, *listed.map_no)) {
    return false;
  }
  take_listed_number(state, *listed.map_no);
  messages::print(messages::chip_game,
                  {listed.title, listed.board, std::to_string(*listed.map_no)});
  messages::print(messages::chip_differs, {said});
  if (state.outcome != nullptr) {
    state.outcome->title = listed.title;
    state.outcome->board = listed.board;
    state.outcome->standing = "probably: " + said;
    state.outcome->probable = true;
    state.outcome->map_no = std::to_string(*listed.map_no);
  }
  if (state.nes2) {
    take_nes2_fields(state, listed, std::nullopt);
  }
  return true;
}

std::string mirroring_text(listed_mirroring mirroring) {
  return mirroring == listed_mirroring::four_screen ? "four screens"
         : mirroring == listed_mirroring::vertical  ? "vertical mirroring"
                                                    : "horizontal mirroring";
}

// Where the cartridge list knows how the board is wired (its mirroring) or
// whether it keeps memory under a battery, and the parameter line gave the
// header otherwise: said, with --fix named, which takes the list's; the
// image keeps what the parameter line gave it.
void check_parameter_line(const run_state& state, const std::optional<known_cartridge>& known,
                          const std::optional<known_dump>& dump) {
  const known_cartridge* const cartridge =
      known ? &*known : (dump && dump->origin ? &*dump->origin : nullptr);
  if (cartridge == nullptr || state.fix) {
    return;
  }
  const std::uint8_t byte6 = state.nes_header.bytes()[6];
  const listed_mirroring given = (byte6 & 0x08U) != 0   ? listed_mirroring::four_screen
                                 : (byte6 & 0x01U) != 0 ? listed_mirroring::vertical
                                                        : listed_mirroring::horizontal;
  bool said = false;
  if (cartridge->mirroring != listed_mirroring::not_said && cartridge->mirroring != given) {
    messages::print(
        messages::prm_contradicted,
        {mirroring_text(given), "the board wired for " + mirroring_text(cartridge->mirroring)});
    said = true;
  }
  // A NES 2.0 header's battery bit follows the lists' battery-backed RAM.
  const bool battery = (byte6 & 0x02U) != 0;
  if (!state.nes2 && battery != cartridge->battery) {
    messages::print(messages::prm_contradicted,
                    {battery ? "a battery" : "no battery",
                     cartridge->battery ? "the board memory under a battery"
                                        : "the board no memory under a battery"});
    said = true;
  }
  if (said) {
    messages::advise(messages::advice_prm_contradicted,
                     {platform::shell_word(planned_name(state, state.names.nes))});
  }
}

}  // namespace

// Looks the cartridge set up in the lists, once all its data is copied: the
// cartridge list first, then the list of dumps, which holds only what the
// first does not know. With "auto", the number a list gives goes into the
// header and the report says which list gave it; a set neither list knows,
// or knows without a number, ends the run: the function returns false after
// printing why. With a number, a list that knows better is advice only.
bool identify(run_state& state) {
  const data_key prg{state.prg_size, state.prg_crc.value()};
  const data_key chr{state.chr_size, state.chr_crc.value()};
  const std::optional<known_cartridge> known = find_known_cartridge(prg, chr);
  const std::optional<known_dump> dump = known ? std::nullopt : find_known_dump(prg, chr);
  if (!known && !dump) {
    bool taken = false;
    if (!identify_by_chip(state, taken)) {
      return false;
    }
    // With auto, the chip gave the number; a number given goes on as for
    // data no list knows.
    if (taken && state.map_no_from_list) {
      return true;
    }
  }
  if (!identify_as(state, known, dump)) {
    return false;
  }
  check_parameter_line(state, known, dump);
  return true;
}

bool identify_as(run_state& state, const std::optional<known_cartridge>& known,
                 const std::optional<known_dump>& dump) {
  note_listed(state, known, dump);
  if (!identify_number(state, known, dump)) {
    return false;
  }
  if (state.outcome != nullptr) {
    state.outcome->map_no = std::to_string(state.map_no);
  }
  return true;
}

bool identify_number(run_state& state, const std::optional<known_cartridge>& known,
                     const std::optional<known_dump>& dump) {
  if (!state.map_no_from_list) {
    if (known) {
      advise_on_listed_number(*known, state.map_no);
    } else if (dump) {
      advise_on_dump(*dump, state.map_no);
    }
  } else if (!known && !dump) {
    messages::print(messages::auto_not_known);
    messages::advise(messages::advice_give_number, {command_for(state, state.pasofile)});
    note_alone(state, false);
    return false;
  } else if (known ? !take_cartridge_number(state, *known) : !take_dump_number(state, *dump)) {
    return false;
  } else {
    // A user of auto reads the report, so it says what the advice says.
    report_units(messages::prg_units, state.names.prg, state.prg_size, prg_unit, state.prg_exact);
    report_units(messages::chr_units, state.names.chr, state.chr_size, chr_unit, state.chr_exact);
  }
  if (state.nes2) {
    take_nes2_fields(state, known, dump);
  }
  return true;
}

}  // namespace trellim
