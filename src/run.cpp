#include "run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection.h"
#include "command_line.h"
#include "crc32.h"
#include "disk_mode.h"
#include "file_set.h"
#include "fix_mode.h"
#include "known_cartridges.h"
#include "known_dumps.h"
#include "messages.h"
#include "nes2_fields.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "run_state.h"
#include "set_search.h"
#include "transfer.h"

namespace trellim {

// The command as given up to the set's name, with `pasofile` in its place
// and `more` options added: "trellim --nes2 game".
std::string command_for(const run_state& state, std::string_view pasofile, std::string_view more) {
  std::string command = "trellim ";
  command.append(state.fix ? "--fix " : "")
      .append(state.nes2 ? "--nes2 " : "")
      .append(state.fds ? "--fds " : "")
      .append(state.repeat_prg ? "--repeat-prg " : "")
      .append(more)
      .append(platform::shell_word(pasofile));
  return command;
}

// What the run says when the header cannot say `size` bytes exactly (not a
// whole number of the header's `unit`, nor for NES 2.0 a size its exponent
// form holds): the count rounds down, and the image does not hold what the
// header says. `text` is prg_units or chr_units; empty when it is exact.
std::string units_said(std::string_view text, const std::string& name, std::int64_t size,
                       std::int64_t unit, bool exact) {
  if (exact) {
    return {};
  }
  return messages::filled(text, {name, std::to_string(size), std::to_string(size / unit)});
}

// The same as advice, and with "auto" in the report.
void advise_on_units(std::string_view text, const std::string& name, std::int64_t size,
                     std::int64_t unit, bool exact) {
  if (const std::string said = units_said(text, name, size, unit, exact); !said.empty()) {
    messages::advise(messages::advice_line, {said});
  }
}

void report_units(std::string_view text, const std::string& name, std::int64_t size,
                  std::int64_t unit, bool exact) {
  if (const std::string said = units_said(text, name, size, unit, exact); !said.empty()) {
    messages::print(messages::size_line, {said});
  }
}

namespace {

constexpr int status_succeeded = 0;
constexpr int status_failed = 1;

using platform::open_status;

enum class data_file { opened, not_found, failed };

// Opens a data file and measures it. A file that is there but cannot be read,
// and one whose size ends the run (size_stop), end it: their message is
// printed here and the result is `failed`. A missing file is left to the
// caller, for whom it means different things.
data_file open_data_file(const std::string& name, data_kind kind, bool nes2, input_file& file,
                         std::int64_t& size) {
  opened_input input = open_input(name);
  if (input.status == open_status::not_found) {
    return data_file::not_found;
  }
  const std::optional<std::int64_t> measured =
      input.status == open_status::opened ? measure_file(input.file.get()) : std::nullopt;
  if (!measured) {
    messages::print(messages::cannot_be_read, name);
    return data_file::failed;
  }
  if (const std::string_view stop = size_stop(kind, *measured, nes2); !stop.empty()) {
    messages::print(stop, name);
    return data_file::failed;
  }
  file = std::move(input.file);
  size = *measured;
  return data_file::opened;
}

// The mode step in cartridge mode: the program data. Returns false after
// printing the message that ends the run.
bool open_prg(run_state& state) {
  const std::string& prg = state.names.prg;
  switch (open_data_file(prg, data_kind::prg, state.nes2, state.prg_file, state.prg_size)) {
    case data_file::not_found:
      messages::print(messages::not_found, prg);
      return false;
    case data_file::failed:
      return false;
    case data_file::opened:
      break;
  }
  if (state.repeat_prg) {
    if (state.prg_size != repeated_prg_size) {
      messages::print(messages::repeat_prg_size, {prg, std::to_string(state.prg_size)});
      return false;
    }
    state.prg_exact = state.nes_header.set_prg_count(2 * repeated_prg_size);
    return true;
  }
  state.prg_exact = state.nes_header.set_prg_count(state.prg_size);
  advise_on_units(messages::prg_units, prg, state.prg_size, prg_unit, state.prg_exact);
  if (state.prg_size == repeated_prg_size) {
    messages::advise(messages::advice_repeat_prg,
                     {command_for(state, state.pasofile, "--repeat-prg "),
                      platform::shell_word(state.map_no_given)});
  }
  return true;
}

// --repeat-prg: the 8 KiB of program data read whole, written twice, and
// reported once with what was done. Returns false after printing what
// failed.
bool copy_prg_twice(run_state& state, std::FILE* output) {
  std::array<unsigned char, repeated_prg_size> prg{};
  const std::size_t got = std::fread(prg.data(), 1, prg.size(), state.prg_file.get());
  unsigned char beyond = 0;
  // The file must still hold exactly the bytes measured.
  const bool read = got == prg.size() && std::fread(&beyond, 1, 1, state.prg_file.get()) == 0 &&
                    std::ferror(state.prg_file.get()) == 0;
  state.prg_file.reset();
  messages::print_report(state.names.prg, static_cast<std::int64_t>(got));
  if (!read) {
    messages::print(messages::read_error);
    return false;
  }
  state.prg_crc.update(prg.data(), prg.size());
  if (std::fwrite(prg.data(), 1, prg.size(), output) != prg.size() ||
      std::fwrite(prg.data(), 1, prg.size(), output) != prg.size()) {
    messages::print(messages::write_error);
    return false;
  }
  messages::print(messages::prg_repeated, state.names.prg);
  return true;
}

// The character data, in both modes. Returns false after printing the
// message that ends the run; a missing file is reported and passed over.
bool open_chr(run_state& state) {
  const std::string& chr = state.names.chr;
  switch (open_data_file(chr, data_kind::chr, state.nes2, state.chr_file, state.chr_size)) {
    case data_file::not_found:
      messages::print(messages::chr_not_found, chr);
      return true;
    case data_file::failed:
      return false;
    case data_file::opened:
      state.chr_exact = state.nes_header.set_chr_count(state.chr_size);
      advise_on_units(messages::chr_units, chr, state.chr_size, chr_unit, state.chr_exact);
      return true;
  }
  return false;
}

// A parameter line that marks a disk set beside program data and no disk
// file: a cartridge set whose parameter file is wrong, most likely; said.
void advise_on_disk_mark(const run_state& state) {
  if (std::any_of(state.names.disk.begin(), state.names.disk.end(), [](const std::string& disk) {
        return open_input(disk).status != open_status::not_found;
      })) {
    return;
  }
  if (open_input(state.names.prg).status == open_status::opened) {
    messages::print(messages::prm_disk_beside_cartridge, {state.names.prm, state.names.prg});
    messages::advise(messages::advice_prm_disk_beside_cartridge, {std::string(state.pasofile)});
  }
}

// Opens and measures the files the set holds and counts them in the header.
// Returns false after printing the message of a file the run cannot go on
// without.
bool open_inputs(run_state& state) {
  // The mode step: disk files take the place of the program-data file.
  if (state.prm_line.disk_mode()) {
    advise_on_disk_mark(state);
    if (!find_disk_files(state.names, state.disks, state.nes_header)) {
      return false;
    }
    advise_on_disk_set(state.names, state.pasofile, state.disks);
  } else if (!open_prg(state)) {
    return false;
  }
  return !state.prm_line.looks_for_chr() || open_chr(state);
}

// Advice when the parameter file is not there: the set that the user may
// have meant where the name given is one of a set's files ("game.prg");
// the set's data files without it; or sets of a similar name.
void advise_on_set_meant(const run_state& state) {
  // An image made before, given as a set: --fix is what repairs it.
  if (opened_input image = open_input(std::string(state.pasofile));
      image.status == open_status::opened) {
    std::array<char, 4> magic{};
    if (std::fread(magic.data(), 1, magic.size(), image.file.get()) == magic.size() &&
        std::string_view(magic.data(), magic.size()) == std::string_view("NES\x1A", 4)) {
      messages::advise(messages::advice_image_given_as_set,
                       {std::string(state.pasofile), command_for(state, state.pasofile, "--fix ")});
      return;
    }
  }
  const std::optional<std::string> meant = cut_data_ending(state.pasofile);
  if (meant && open_input(file_set_names(*meant).prm).status == open_status::opened) {
    std::string command = command_for(state, *meant);
    if (!state.map_no_given.empty()) {
      command.append(" ").append(platform::shell_word(state.map_no_given));
    }
    messages::advise(messages::advice_did_you_mean, {state.pasofile, *meant, command});
    return;
  }
  if (const std::string found = data_file_found(state.names); !found.empty()) {
    messages::advise(messages::advice_prm_missing, {found, state.names.prm});
    return;
  }
  const std::vector<std::string> similar = similar_sets_here(state.names);
  if (!similar.empty()) {
    std::string listed;
    for (const std::string& name : similar) {
      listed.append(listed.empty() ? "" : ", ").append(name);
    }
    messages::advise(messages::advice_similar_sets, {state.names.base_name, listed});
  }
}

// Reads the parameter line into the run's state. Returns false after
// printing the message that ends the run.
bool read_parameter_file(run_state& state) {
  opened_input prm = open_input(state.names.prm);
  if (prm.status == open_status::not_found) {
    messages::print(messages::prm_not_found, state.names.prm);
    advise_on_set_meant(state);
    return false;
  }
  if (prm.status == open_status::opened) {
    state.prm_identity = platform::identify(prm.file.get());
    state.prm_line = read_prm_line(prm.file.get());
    if (std::ferror(prm.file.get()) == 0) {
      // A file that is no parameter file (random bytes, a program) gives
      // letters all the same: the report says which were taken.
      if (const std::size_t at = state.prm_line.not_text_at(); at < prm_line_max) {
        static constexpr char digits[] = "0123456789ABCDEF";
        const unsigned char byte = state.prm_line.not_text_byte();
        messages::print(messages::prm_not_text,
                        {state.names.prm, std::string{digits[byte >> 4], digits[byte & 0x0F]},
                         std::to_string(at), state.prm_line.letters_taken()});
      }
      return true;
    }
  }
  messages::print(messages::cannot_be_read, state.names.prm);
  return false;
}

// The files the run reads, which the output must never replace.
std::vector<platform::file_identity> input_identities(const run_state& state) {
  std::vector<platform::file_identity> identities;
  if (state.prm_identity) {
    identities.push_back(*state.prm_identity);
  }
  const auto add = [&identities](const input_file& file) {
    if (file) {
      if (const std::optional<platform::file_identity> identity = platform::identify(file.get())) {
        identities.push_back(*identity);
      }
    }
  };
  add(state.prg_file);
  add(state.chr_file);
  for (const input_file& disk : state.disks.stream) {
    add(disk);
  }
  return identities;
}

// Writes the header again at the start of the output, once what the lists
// say is in it. Returns false after printing why it failed.
bool rewrite_header(const run_state& state, std::FILE* output) {
  const ines_header::bytes_type& header = state.nes_header.bytes();
  if (std::fseek(output, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), output) != header.size()) {
    messages::print(messages::write_error);
    return false;
  }
  return true;
}

// Writes the header and every block into a new file and moves it onto the
// output's name only when all of it was written.
int write_output(run_state& state) {
  const std::string nes = planned_name(state, state.names.nes);
  output_file output;
  // Whatever stands in the way is found before any report line is printed.
  if (!create_output(state, output, nes, input_identities(state))) {
    return status_failed;
  }
  const ines_header::bytes_type& header = state.nes_header.bytes();
  bool written = std::fwrite(header.data(), 1, header.size(), output.stream()) == header.size();
  if (!written) {
    messages::print(messages::write_error);
  }
  // The data files must still hold what the header counts.
  if (state.repeat_prg) {
    written = copy_prg_twice(state, output.stream()) && written;
  } else if (state.prg_size != 0) {
    written = copy_file_data(std::move(state.prg_file), state.names.prg, output.stream(),
                             state.prg_size, &state.prg_crc) &&
              written;
  }
  if (state.chr_size != 0) {
    written = copy_file_data(std::move(state.chr_file), state.names.chr, output.stream(),
                             state.chr_size, &state.chr_crc) &&
              written;
  }
  written = copy_disk_files(state.names, state.disks, output.stream()) && written;
  // Only data read whole is looked up; disk sets are not in the list.
  if (written && !state.prm_line.disk_mode()) {
    written = identify(state) &&
              (!(state.map_no_from_list || state.nes2) || rewrite_header(state, output.stream()));
  }
  return finish_output(state, output, written, nes);
}

// A disk set with --fds: every side read and checked before anything is
// written, then the .fds image with the report's lines.
int write_fds(run_state& state) {
  const std::string fds = planned_name(state, state.names.fds);
  disk_sides sides;
  if (!find_disk_files(state.names, state.disks, state.nes_header) ||
      !read_disk_sides(state.names, state.disks, sides)) {
    return status_failed;
  }
  // A set whose parameter line says it has no character data has no file
  // to leave out, whatever lies beside it.
  const bool chr_there = state.prm_line.looks_for_chr() &&
                         open_input(state.names.chr).status != open_status::not_found;
  output_file output;
  if (!create_output(state, output, fds, input_identities(state))) {
    return status_failed;
  }
  crc32 checksum;
  const bool written = write_fds_sides(state.names, sides, output.stream(), checksum);
  if (chr_there) {
    messages::print(messages::chr_left_out, state.names.chr);
  }
  if (written) {
    note_disk(state, report_disk(sides, checksum.value()));
  }
  const int status = finish_output(state, output, written, fds);
  if (status == status_succeeded) {
    messages::advise(messages::advice_bios, {});
  }
  return status;
}

}  // namespace

bool take_map_no(run_state& state, const char* given) {
  if (std::string_view(given) == "auto") {
    state.map_no_from_list = true;
    return true;
  }
  if (state.nes2) {
    if (const std::optional<nes2_map_no> map_no = parse_nes2_map_no(given)) {
      state.map_no = map_no->number;
      state.submapper_given = map_no->submapper;
      return true;
    }
    messages::print(messages::map_no_out_of_range_nes2, given);
    return false;
  }
  if (const std::optional<std::uint8_t> map_no = parse_map_no(given)) {
    state.map_no = *map_no;
    return true;
  }
  messages::print(messages::map_no_out_of_range, given);
  if (!state.fds && parse_nes2_map_no(given)) {
    messages::advise(messages::advice_nes2_numbers,
                     {command_for(state, state.pasofile, "--nes2 "), platform::shell_word(given)});
  }
  return false;
}

std::string_view size_stop(data_kind kind, std::int64_t size, bool nes2) {
  const std::int64_t limit = kind == data_kind::prg ? (nes2 ? nes2_prg_size_limit : prg_size_limit)
                                                    : (nes2 ? nes2_chr_size_limit : chr_size_limit);
  if (size >= limit) {
    return messages::too_large;
  }
  // A set without program data would make an image with nothing to run.
  if (kind == data_kind::prg && size == 0) {
    return messages::is_empty;
  }
  return {};
}

namespace {

// Options given where they do nothing, or that cannot go together: the
// message that refuses them, or nothing.
std::string refused_options(const command_line& given) {
  if (!given.all && (given.titles || given.to != nullptr || given.report != nullptr)) {
    return std::string(messages::collection_options_alone);
  }
  if (given.dry_run && !given.all && !given.fix) {
    return std::string(messages::dry_run_alone);
  }
  if (given.fix && (given.fds || given.repeat_prg)) {
    return std::string(given.fds ? messages::fix_with_fds : messages::fix_with_repeat_prg);
  }
  if (given.all && (given.fds || given.repeat_prg)) {
    return std::string(given.fds ? messages::all_with_fds : messages::all_with_repeat_prg);
  }
  if (given.all && given.fix && given.titles && given.to == nullptr) {
    return std::string(messages::fix_titles_in_place);
  }
  if (given.fix && given.names.size() > 1 && given.map_no != nullptr) {
    return messages::filled(messages::fix_number_with_images, {given.map_no});
  }
  if (given.fds && (given.nes2 || given.repeat_prg)) {
    return std::string(given.nes2 ? messages::fds_with_nes2 : messages::fds_with_repeat_prg);
  }
  return {};
}

// One set converted as its command line asks, after the banner.
int convert_set(run_state& state, const command_line& given) {
  if (given.map_no != nullptr && !take_map_no(state, given.map_no)) {
    return status_failed;
  }
  state.nes_header.set_magic();
  if (state.nes2) {
    state.nes_header.set_nes2();
  }

  if (!read_parameter_file(state)) {
    return status_failed;
  }
  if (state.repeat_prg && state.prm_line.disk_mode()) {
    messages::print(messages::repeat_prg_disk_set);
    return status_failed;
  }
  if (state.fds) {
    if (!state.prm_line.disk_mode()) {
      messages::print(messages::fds_cartridge_set);
      return status_failed;
    }
    if (given.map_no != nullptr) {
      messages::advise(messages::advice_fds_number, {platform::shell_word(given.map_no)});
    }
    return write_fds(state);
  }
  // The lists know cartridges only, and NES 2.0 has no place for disks.
  if (state.nes2 && state.prm_line.disk_mode()) {
    messages::print(messages::nes2_disk_set);
    messages::advise(messages::advice_fds, {platform::shell_word(state.pasofile), state.names.fds});
    return status_failed;
  }
  if (state.map_no_from_list && state.prm_line.disk_mode()) {
    messages::print(messages::auto_disk_set);
    messages::advise(messages::advice_give_disk_number, {platform::shell_word(state.pasofile)});
    return status_failed;
  }
  state.nes_header.apply_prm_line(state.prm_line, state.map_no);
  if (state.submapper_given) {
    state.nes_header.set_map_no(state.map_no, *state.submapper_given);
  }

  if (!open_inputs(state)) {
    return status_failed;
  }
  return write_output(state);
}

// The run's state for the set or image `name` of `given`.
run_state state_for(const command_line& given, const char* name, const output_plan* plan,
                    run_outcome* outcome) {
  run_state state(name, given.map_no != nullptr ? given.map_no : "");
  state.nes2 = given.nes2;
  state.fds = given.fds;
  state.repeat_prg = given.repeat_prg;
  state.fix = given.fix;
  state.plan = plan;
  state.outcome = outcome;
  return state;
}

}  // namespace

int run(const command_line& given, const output_plan* plan, run_outcome* outcome) {
  messages::print(messages::banner);
  if (const std::string refusal = refused_options(given); !refusal.empty()) {
    messages::print(refusal);
    return status_failed;
  }
  if (given.all) {
    return run_collection(given);
  }
  if (given.fix) {
    return fix_images(given, plan);
  }
  run_state state = state_for(given, given.names.front(), plan, outcome);
  return convert_set(state, given);
}

int run_one_image(const command_line& given, const char* image, const output_plan* plan,
                  run_outcome* outcome) {
  run_state state = state_for(given, image, plan, outcome);
  return fix_image(state, given.map_no != nullptr ? given.map_no : "auto");
}

int run(int argc, const char* const* argv) {
  if (argc == 2) {
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h" ||
        (!platform::help_switch().empty() && option == platform::help_switch())) {
      messages::print(messages::usage);
      messages::print(messages::help);
      return status_succeeded;
    }
    if (option == "--version") {
      messages::print(messages::version, TRELLIM_VERSION);
      return status_succeeded;
    }
  }
  command_form form = command_form::set;
  const std::optional<command_line> given = parse_command_line(argc, argv, form);
  if (!given) {
    messages::print(form == command_form::all   ? messages::usage_all
                    : form == command_form::fix ? messages::usage_fix
                                                : messages::usage);
    messages::advise(messages::advice_usage, {});
    return status_failed;
  }
  return run(*given);
}

}  // namespace trellim
