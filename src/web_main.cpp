// The page's entry to the converter, for the WebAssembly build. The page's
// worker puts the user's files into a folder of the in-memory file system,
// makes it the current folder and calls these functions by name. A
// conversion is the command line's own run with the same two arguments; what
// the page shows about a set before that comes from the converter's own
// pieces here, so the page decides nothing about a conversion itself.
//
// main() cannot serve: the runtime treats its return as the end of the
// process, and the page converts as often as the user asks.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection.h"
#include "collection_plan.h"
#include "collection_report.h"
#include "command_line.h"
#include "crc32.h"
#include "disk_mode.h"
#include "file_set.h"
#include "fix_mode.h"
#include "known_cartridges.h"
#include "known_dumps.h"
#include "messages.h"
#include "nes_header.h"
#include "platform.h"
#include "run.h"
#include "transfer.h"

namespace {

using trellim::platform::open_status;

// What the last conversion told of itself, and the message its report
// ended with where it failed, for its report's row.
trellim::run_outcome last_outcome;
std::string last_reason;

// `text` as a JSON string.
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      constexpr char hex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 0x0F];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

const char* status_word(open_status status) {
  switch (status) {
    case open_status::opened:
      return "found";
    case open_status::not_found:
      return "missing";
    case open_status::cannot_be_read:
      return "unreadable";
  }
  return "unreadable";
}

// The size and CRC-32 of a whole input; nothing when it cannot be read or
// is too large for the header to count.
std::optional<trellim::data_key> key_of(trellim::input_file file, std::int64_t limit) {
  const std::optional<std::int64_t> size = trellim::measure_file(file.get());
  if (!size || *size >= limit) {
    return std::nullopt;
  }
  trellim::crc32 crc;
  unsigned char chunk[65536];
  std::int64_t read = 0;
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    crc.update(chunk, got);
    read += static_cast<std::int64_t>(got);
  }
  if (std::ferror(file.get()) != 0 || read != *size) {
    return std::nullopt;
  }
  return trellim::data_key{*size, crc.value()};
}

// The set's program and character data as the lists key them; nothing when
// either cannot be read whole.
std::optional<std::pair<trellim::data_key, trellim::data_key>> keys_of(
    const trellim::file_set_names& names, const trellim::parameter_line& prm_line) {
  trellim::opened_input prg = trellim::open_input(names.prg);
  if (prg.status != open_status::opened) {
    return std::nullopt;
  }
  const std::optional<trellim::data_key> prg_key =
      key_of(std::move(prg.file), trellim::prg_size_limit);
  std::optional<trellim::data_key> chr_key = trellim::data_key{};
  if (prm_line.looks_for_chr()) {
    trellim::opened_input chr = trellim::open_input(names.chr);
    if (chr.status == open_status::opened) {
      chr_key = key_of(std::move(chr.file), trellim::chr_size_limit);
    } else if (chr.status == open_status::cannot_be_read) {
      chr_key.reset();
    }
  }
  if (!prg_key || !chr_key) {
    return std::nullopt;
  }
  return std::pair{*prg_key, *chr_key};
}

std::string json_number(const std::optional<std::uint16_t>& number) {
  return number ? std::to_string(*number) : "null";
}

// The first line of a message, without the blanks around it: the words a
// page can show.
std::string first_line_of(std::string_view text) {
  const std::string_view line = text.substr(0, text.find('\n'));
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(' ');
  return first == std::string_view::npos ? std::string{}
                                         : std::string(line.substr(first, last - first + 1));
}

// The same of a run's message, filled in with `name`.
std::string first_line(std::string_view text, std::string_view name) {
  return first_line_of(trellim::messages::filled(text.substr(0, text.find('\n')), {name}));
}

// What the lists say of data that the cartridge list knows as `known` or
// the list of dumps as `dump`, as the JSON members "known" and "dump" (see
// identification()).
std::string listed_json(const std::optional<trellim::known_cartridge>& known,
                        const std::optional<trellim::known_dump>& dump) {
  if (known) {
    const std::string boards = trellim::board_choices(*known);
    return R"("known":{"title":)" + json_string(known->title) +
           ",\"board\":" + json_string(known->board) + ",\"map_no\":" + json_number(known->map_no) +
           ",\"boards\":" + (boards.empty() ? "null" : json_string(boards)) +
           ",\"bad\":" + (known->bad_dump ? "true" : "false") + R"(},"dump":null)";
  }
  if (!dump) {
    return R"("known":false,"dump":null)";
  }
  const std::string standing = trellim::standing_text(*dump);
  return R"("known":false,"dump":{"name":)" + json_string(dump->name) +
         ",\"map_no\":" + json_number(dump->map_no) + ",\"from\":" +
         (dump->origin ? json_string("board " + std::string(dump->origin->board) + " of " +
                                     std::string(dump->origin->title))
                       : "null") +
         ",\"standing\":" + (standing.empty() ? "null" : json_string(standing)) + "}";
}

// What the lists say of a cartridge set, as the JSON members "known" (the
// cartridge list: the cartridge, false when it does not know the data, null
// when the data cannot be read whole) and "dump" (the list of dumps, asked
// only when the cartridge list does not know the data: the dump, or null).
std::string identification(const trellim::file_set_names& names,
                           const trellim::parameter_line& prm_line) {
  const auto keys = keys_of(names, prm_line);
  if (!keys) {
    return R"("known":null,"dump":null)";
  }
  const std::optional<trellim::known_cartridge> known =
      trellim::find_known_cartridge(keys->first, keys->second);
  return listed_json(known,
                     known ? std::nullopt : trellim::find_known_dump(keys->first, keys->second));
}

// The bytes of the image `name`, as --fix reads them; nothing after setting
// `stops_with` to what a run would stop with (not found, unreadable, too
// large).
std::optional<std::vector<unsigned char>> image_bytes(const std::string& name,
                                                      std::string& stops_with) {
  trellim::opened_input input = trellim::open_input(name);
  const std::optional<std::int64_t> size =
      input.status == open_status::opened ? trellim::measure_file(input.file.get()) : std::nullopt;
  const std::string_view refusal =
      input.status == open_status::not_found ? trellim::messages::not_found
      : !size                                ? trellim::messages::cannot_be_read
      : *size > trellim::fixed_image_limit   ? trellim::messages::too_large
                                             : std::string_view{};
  if (!refusal.empty()) {
    stops_with = first_line(refusal, name);
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(*size));
  if (std::fread(bytes.data(), 1, bytes.size(), input.file.get()) != bytes.size()) {
    stops_with = first_line(trellim::messages::cannot_be_read, name);
    return std::nullopt;
  }
  return bytes;
}

// What the list of disks and block 1 say of a disk set, as the JSON member
// "disk_game": {"title", "serial", "bad"} for a disk the list knows; else
// {"block1", "probably"} (block 1 of the first side, as the report says it,
// and the listed disks its game code names, or null); {"refused_file",
// "refusal"} for a set --fds would refuse; null without any disk file.
std::string disk_game(const trellim::file_set_names& names) {
  trellim::disk_files disks;
  bool any = false;
  for (std::size_t i = 0; i < disks.stream.size(); ++i) {
    trellim::opened_input disk = trellim::open_input(names.disk[i]);
    if (disk.status == open_status::opened) {
      disks.stream[i] = std::move(disk.file);
      any = true;
    }
  }
  if (!any) {
    return R"("disk_game":null)";
  }
  const trellim::disk_set_description description = trellim::describe_disk_set(names, disks);
  if (!description.refusal.empty()) {
    return R"("disk_game":{"refused_file":)" + json_string(description.refused_file) +
           ",\"refusal\":" + json_string(description.refusal) + "}";
  }
  if (const std::optional<trellim::known_disk>& known = description.known) {
    return R"("disk_game":{"title":)" + json_string(known->title) +
           ",\"serial\":" + json_string(trellim::serial_text(*known)) +
           ",\"bad\":" + (known->bad_dump ? "true" : "false") + "}";
  }
  return R"("disk_game":{"block1":)" + json_string(description.block1) + ",\"probably\":" +
         (description.probably.empty() ? "null" : json_string(description.probably)) + "}";
}

// The message a run with these options would stop at before writing
// anything, for the size of a data file; empty when none. Missing and
// unreadable files are said apart. A disk set is taken as the page
// converts it by default, with --fds, which reads no data file at all.
std::string size_stop_of(const trellim::file_set_names& names,
                         const trellim::parameter_line& prm_line, bool nes2) {
  const auto stop = [nes2](const std::string& name, trellim::data_kind kind) -> std::string {
    trellim::opened_input input = trellim::open_input(name);
    if (input.status != open_status::opened) {
      return {};
    }
    const std::optional<std::int64_t> size = trellim::measure_file(input.file.get());
    const std::string_view text = size ? trellim::size_stop(kind, *size, nes2) : std::string_view{};
    return text.empty() ? std::string{} : first_line(text, name);
  };
  if (prm_line.disk_mode()) {
    return {};
  }
  std::string said = stop(names.prg, trellim::data_kind::prg);
  if (said.empty() && prm_line.looks_for_chr()) {
    said = stop(names.chr, trellim::data_kind::chr);
  }
  return said;
}

}  // namespace

// The page walks the folders picked itself and converts set by set: no
// collection runs here, and its unit is not built into the page.
int trellim::run_collection(const command_line& /*given*/) {
  return 1;
}

extern "C" {

// The CRC-32 of bytes that follow bytes whose CRC-32 is `crc` (0 for none)
// and end with the `count` bytes at `bytes`. The page's worker takes it of
// the files it reads, to know a file that changed since it was picked.
std::uint32_t trellim_crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  static const trellim::crc32_method method = trellim::crc32_methods().back();
  return ~trellim::crc32_update_with(method, ~crc, bytes, count);
}

// Runs the conversion `trellim pasofile map_no` in the current folder, with
// `mode` 1 `trellim --nes2 pasofile map_no`, with `mode` 2 `trellim --fds
// pasofile` (map_no unused), with `mode` 3 `trellim --fix pasofile map_no`
// (pasofile an image) and with 4 `trellim --fix --nes2 pasofile map_no`,
// and returns its exit status. The report goes to standard output, advice
// to standard error.
int trellim_convert(const char* pasofile, const char* map_no, int mode) {
  const char* const ines_argv[] = {"trellim", pasofile, map_no, nullptr};
  const char* const nes2_argv[] = {"trellim", "--nes2", pasofile, map_no, nullptr};
  const char* const fds_argv[] = {"trellim", "--fds", pasofile, nullptr};
  const char* const fix_argv[] = {"trellim", "--fix", pasofile, map_no, nullptr};
  const char* const fix_nes2_argv[] = {"trellim", "--fix", "--nes2", pasofile, map_no, nullptr};
  const char* const* const argv = mode == 4   ? fix_nes2_argv
                                  : mode == 3 ? fix_argv
                                  : mode == 2 ? fds_argv
                                  : mode == 1 ? nes2_argv
                                              : ines_argv;
  const int argc = mode == 4 ? 5 : mode == 2 ? 3 : mode == 0 ? 3 : 4;
  // The run as the command line makes it, telling what became of the set
  // for the report's row (trellim_csv_row).
  last_outcome = trellim::run_outcome{};
  trellim::command_form form = trellim::command_form::set;
  const std::optional<trellim::command_line> given = trellim::parse_command_line(argc, argv, form);
  int status = 1;
  {
    // The report is kept whole, so that the row can give the message it
    // ended with; it goes out as the run printed it.
    trellim::messages::capture captured;
    status = given ? trellim::run(*given, nullptr, &last_outcome) : trellim::run(argc, argv);
    last_reason = status != 0 ? trellim::ending_message(captured.report) : std::string();
    trellim::platform::write_standard_output(captured.report);
    trellim::platform::write_standard_error(captured.advice);
  }
  if (!trellim::platform::finish_standard_output()) {
    status = 1;
  }
  if (status != 0) {
    last_outcome.result = trellim::set_result::failed;
  }
  return status;
}

// A collection's report, as --all --report writes it: its header row; the
// row of the set `set` (its path in the pick) that the last conversion
// (with `ran` not 0) converted into `image` (its name in the ZIP), or
// failed to convert for the message its report ended with; or, with `ran`
// 0, a set the page passed over for `reason`.
const char* trellim_csv_header() {
  static std::string header;
  header = trellim::csv_header();
  return header.c_str();
}

const char* trellim_csv_row(const char* set, const char* image, const char* reason, int ran) {
  static std::string row;
  trellim::set_said said;
  said.path = set;
  if (ran != 0) {
    said.outcome = last_outcome;
    said.outcome.image = image;
    said.reason = last_reason;
  } else {
    said.reason = reason;
  }
  row = trellim::csv_row(said);
  return row.c_str();
}

// The summary a collection ends with, for `converted`, `already` and
// `failed` sets (or images, with `images` not 0).
const char* trellim_summary(int converted, int already, int failed, int images) {
  static std::string line;
  trellim::collection_counts counts;
  counts.converted = static_cast<unsigned long>(converted);
  counts.already = static_cast<unsigned long>(already);
  counts.failed = static_cast<unsigned long>(failed);
  counts.sets = counts.converted + counts.already + counts.failed;
  line = trellim::summary_line(counts, images != 0, false);
  return line.c_str();
}

// The name --titles gives the image of a set whose title is `title`: a .fds
// with `fds` not 0, else a .nes.
const char* trellim_title_name(const char* title, int fds) {
  static std::string name;
  name = trellim::platform::name_every_system_takes(title, fds != 0 ? ".fds" : ".nes");
  return name.c_str();
}

// The bytes of the data and disk files of the set named by `pasofile` that
// a conversion reads and its image holds, with `fds` not 0 one with --fds:
// the files its parameter line makes it read (a disk set's disk files, its
// character data only without --fds, never program data); files picked
// beside them count for nothing, however large.
double trellim_set_size(const char* pasofile, int fds) {
  const trellim::file_set_names names(pasofile);
  trellim::parameter_line prm_line;
  if (trellim::opened_input prm = trellim::open_input(names.prm);
      prm.status == open_status::opened) {
    prm_line = trellim::read_prm_line(prm.file.get());
  }
  double total = 0;
  const auto add = [&total](const std::string& name) {
    trellim::opened_input input = trellim::open_input(name);
    if (input.status == open_status::opened) {
      if (const std::optional<std::int64_t> size = trellim::measure_file(input.file.get())) {
        total += static_cast<double>(*size);
      }
    }
  };
  const bool disk = prm_line.disk_mode();
  if (!disk) {
    add(names.prg);
  }
  if (prm_line.looks_for_chr() && !(disk && fds != 0)) {
    add(names.chr);
  }
  if (disk) {
    for (const std::string& name : names.disk) {
      add(name);
    }
  }
  return total;
}

// What --fix would find of the image `name` in the current folder, as JSON:
//   base        the image's name
//   image       true
//   disk        whether it is an old disk image, which becomes fds_name
//   fds_name    the .fds an old disk image becomes
//   stops_with  the first line of the message a run would stop with before
//               writing anything, or null
//   known, dump what the lists say of its data, as trellim_describe gives
//               them (null where it would stop)
const char* trellim_describe_image(const char* name) {
  static std::string json;
  std::string stops_with;
  trellim::image_look_up found;
  if (const std::optional<std::vector<unsigned char>> bytes = image_bytes(name, stops_with)) {
    found = trellim::look_up_image(*bytes, name);
    stops_with = first_line_of(found.stops_with);
  }
  json = R"({"base":)" + json_string(name) + R"(,"image":true,"disk":)" +
         (found.disk ? "true" : "false") + R"(,"fds_name":)" +
         json_string(trellim::fixed_fds_name(name)) + R"(,"stops_with":)" +
         (stops_with.empty() ? "null" : json_string(stops_with)) + "," +
         (stops_with.empty() && !found.disk ? listed_json(found.known, found.dump)
                                            : R"("known":null,"dump":null)") +
         "}";
  return json.c_str();
}

// The name of the .fds that --fix makes of the old disk image `image`.
const char* trellim_fixed_fds_name(const char* image) {
  static std::string name;
  name = trellim::fixed_fds_name(image);
  return name.c_str();
}

// The name of the output file that a conversion of `pasofile` writes, with
// `fds` not 0 the .fds one.
const char* trellim_output_name(const char* pasofile, int fds) {
  static std::string name;
  const trellim::file_set_names names(pasofile);
  name = fds != 0 ? names.fds : names.nes;
  return name.c_str();
}

// What the converter finds of the set named by `pasofile` in the current
// folder, as JSON:
//   base      the base name
//   disk      whether the parameter line makes it a disk set
//   files     each file the set may have, {"name", "status", "read"}, the
//             status "found", "missing" or "unreadable" (letter case as
//             the converter matches it), read whether a run reads it (a
//             disk set's as --fds reads it)
//   stops_at  the name of the file a conversion would stop at for want of
//             it (the parameter file, the program data, disk file A), or
//             null
//   stops_with  the first line of the message a conversion (with --nes2
//             when `nes2` is not 0) would stop with for the size of a data
//             file (empty program data, data too large for the header), or
//             null
//   known     for a cartridge set (also one whose parameter file is
//             missing, taken as empty), what the list of known cartridges
//             says:
//             {"title", "board", "map_no", "boards", "bad"} (map_no null where the
//             list gives none; boards, when the list gives the data boards
//             with different numbers, says them as the converter does, else
//             null; bad: the list marks the data a bad dump), false when it
//             does not know the data, null when the
//             data cannot be read whole
//   dump      when the list of known cartridges does not know the data, what
//             the list of dumps says: {"name", "map_no", "from", "standing"}
//             (from: "board B of TITLE" when the number is that of the
//             game's cartridge, else null; standing: what the list's
//             standing means, in the converter's words, or null), or null
//   disk_game for a disk set, what the list of disks and block 1 say (see
//             disk_game above); absent for a cartridge set
const char* trellim_describe(const char* pasofile, int nes2) {
  static std::string json;
  const trellim::file_set_names names(pasofile);
  trellim::opened_input prm = trellim::open_input(names.prm);
  trellim::parameter_line prm_line;
  if (prm.status == open_status::opened) {
    prm_line = trellim::read_prm_line(prm.file.get());
  }
  json = "{\"base\":" + json_string(names.base_name) +
         ",\"disk\":" + (prm_line.disk_mode() ? "true" : "false") + ",\"files\":[";
  bool any_disk = false;
  open_status prg_status = open_status::not_found;
  const auto add = [](const std::string& name, open_status status, bool read) {
    json += R"({"name":)" + json_string(name) + R"(,"status":")" + status_word(status) +
            R"(","read":)" + (read ? "true" : "false") + "},";
  };
  // Which files a run reads: a disk set as the page converts it by
  // default, with --fds.
  const bool disk = prm_line.disk_mode();
  add(names.prm, prm.status, true);
  for (const std::string* name : {&names.prg, &names.chr}) {
    const open_status status = trellim::open_input(*name).status;
    add(*name, status, !disk && (name == &names.prg || prm_line.looks_for_chr()));
    if (name == &names.prg) {
      prg_status = status;
    }
  }
  for (const std::string& name : names.disk) {
    const open_status status = trellim::open_input(name).status;
    add(name, status, disk);
    any_disk = any_disk || status == open_status::opened;
  }
  json.back() = ']';
  // The files a run cannot go on without, in the order it opens them.
  const std::string* stops_at = nullptr;
  if (prm.status == open_status::not_found) {
    stops_at = &names.prm;
  } else if (!prm_line.disk_mode() && prg_status == open_status::not_found) {
    stops_at = &names.prg;
  } else if (prm_line.disk_mode() && !any_disk) {
    stops_at = names.disk.data();
  }
  json += ",\"stops_at\":" + (stops_at != nullptr ? json_string(*stops_at) : "null");
  const std::string stops_with =
      prm.status == open_status::opened || prm.status == open_status::not_found
          ? size_stop_of(names, prm_line, nes2 != 0)
          : std::string{};
  json += ",\"stops_with\":" + (stops_with.empty() ? "null" : json_string(stops_with));
  json += ",";
  // The lists need no parameter file: without one, the data is looked up as
  // a run would read a cartridge set with an empty line.
  json += (prm.status == open_status::opened || prm.status == open_status::not_found) &&
                  !prm_line.disk_mode()
              ? identification(names, prm_line)
              : R"("known":null,"dump":null)";
  if (prm_line.disk_mode()) {
    json += "," + disk_game(names);
  }
  json += "}";
  return json.c_str();
}

}  // extern "C"
