// What one conversion run holds from its start to its end, shared by the
// run's files: run.cpp (the run's steps), identification.cpp (what the
// lists say of the data once it is copied) and run_output.cpp (where the
// image goes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection_plan.h"
#include "crc32.h"
#include "disk_mode.h"
#include "file_set.h"
#include "known_cartridges.h"
#include "known_dumps.h"
#include "messages.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "transfer.h"

namespace trellim {

// Everything one run holds from its start to its end.
struct run_state {
  run_state(const char* pasofile, const char* map_no_given)
      : pasofile(pasofile), map_no_given(map_no_given), names(pasofile) {}

  // The two arguments as given.
  std::string_view pasofile;
  std::string_view map_no_given;
  file_set_names names;
  // --nes2: the header is NES 2.0, the number up to 4095, with a submapper.
  bool nes2 = false;
  // --fds: a disk set into a .fds image; the number changes nothing.
  bool fds = false;
  // --repeat-prg: 8 KiB of program data written twice.
  bool repeat_prg = false;
  // --fix: the set's name is an image made before, whose header is rebuilt.
  bool fix = false;
  std::uint16_t map_no = 0;
  std::optional<std::uint8_t> submapper_given;
  // "auto": the lists give the mapper number.
  bool map_no_from_list = false;
  parameter_line prm_line;
  // The parameter file is closed once its line is read; the output must
  // still never replace it.
  std::optional<platform::file_identity> prm_identity;
  ines_header nes_header;
  std::int64_t prg_size = 0;
  std::int64_t chr_size = 0;
  // Whether the header says each size exactly.
  bool prg_exact = true;
  bool chr_exact = true;
  input_file prg_file;
  input_file chr_file;
  disk_files disks;
  // The CRC-32 of each kind of data, taken as it is copied.
  crc32 prg_crc;
  crc32 chr_crc;
  // Set when the run is one of a collection's: where its image goes, and
  // what it tells the collection.
  const output_plan* plan = nullptr;
  run_outcome* outcome = nullptr;
  // --fix of an image in its place: replaced as a single run replaces it,
  // whatever the plan says of names.
  bool in_place = false;
  // --fix: the image's own identity, which no name its .fds takes may be.
  std::optional<platform::file_identity> image_identity;
};

// The command as given up to the set's name, with `pasofile` in its place
// and `more` options added: "trellim --nes2 game".
[[nodiscard]] std::string command_for(const run_state& state, std::string_view pasofile,
                                      std::string_view more = {});

// The report's line on data the header cannot say exactly (prg_units or
// chr_units as `text`); nothing when `exact`. advise_on_units says the same
// as advice.
void report_units(std::string_view text, const std::string& name, std::int64_t size,
                  std::int64_t unit, bool exact);
void advise_on_units(std::string_view text, const std::string& name, std::int64_t size,
                     std::int64_t unit, bool exact);

// The mapper number as given, into the run: "auto", or a number the header
// holds (with --nes2, up to 4095 and with a submapper). Returns false after
// printing the message that ends the run.
[[nodiscard]] bool take_map_no(run_state& state, const char* given);

// What the list of disks says of a disk set, into the collection's
// outcome.
void note_disk(const run_state& state, const disk_set_description& description);

// Where the output `name` goes: into the plan's folder, under its own
// last part, where a collection's plan gives one; else `name` itself.
[[nodiscard]] std::string planned_name(const run_state& state, const std::string& name);

// Creates the output `name` for the run: in its place, or as the
// collection's plan says (a new file in the plan's folder, or a scratch
// file for a dry run). Returns false after printing why it cannot be.
[[nodiscard]] bool create_output(const run_state& state, output_file& output,
                                 const std::string& name,
                                 const std::vector<platform::file_identity>& inputs);

// Ends the writing of an output: closes it, and when all of it was
// `written`, moves it onto its `name` once the report is out and prints
// `final_text` (created, or another last line) with the name. In a
// collection, the name is the plan's (see choose_name in run_output.cpp), and an
// image already there as written is left as it is. Returns the exit status
// after the last line.
[[nodiscard]] int finish_output(run_state& state, output_file& output, bool written,
                                const std::string& name,
                                std::string_view final_text = messages::created);

// Looks the cartridge set up in the lists once all its data is copied and
// puts what they say into the run's header (see identification.cpp).
// Returns false after printing why the run ends.
[[nodiscard]] bool identify(run_state& state);
// The same for data that the lists know as `known` or `dump`, or neither.
[[nodiscard]] bool identify_as(run_state& state, const std::optional<known_cartridge>& known,
                               const std::optional<known_dump>& dump);
// identify_as without what it tells a collection.
[[nodiscard]] bool identify_number(run_state& state, const std::optional<known_cartridge>& known,
                                   const std::optional<known_dump>& dump);

}  // namespace trellim
