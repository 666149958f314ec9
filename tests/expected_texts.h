// The converter's texts as the black-box tests expect them, each with "\n"
// turned into the line end of the build under test: the report's lines, the
// messages that end a run, and the advice on standard error.
#pragma once

#include <string>
#include <string_view>

#include "blackbox.h"

namespace trellim::testing {

std::string usage();
// The --nes2 report's line of the fields written: "submapper 0, work RAM
// none, ..., timing NTSC, console NES or Famicom", from the header's bytes
// 8 and 10 to 12 and byte 7's console type.
std::string nes2_report(const std::string& header);
// The usage of --all and of --fix.
std::string usage_all();
std::string usage_fix();
std::string banner();
std::string report(std::string_view name, long long get_len);
std::string created(std::string_view nes);
std::string not_created(std::string_view nes);
std::string prm_not_found(std::string_view name);
// "file:NAME not found": a program-data file, or no disk file at all.
std::string not_found(std::string_view name);
std::string chr_not_found(std::string_view name);
std::string too_large(std::string_view name);
std::string cannot_be_read(std::string_view name);
std::string is_empty(std::string_view name);
std::string map_no_out_of_range(std::string_view map_no);
std::string map_no_out_of_range_nes2(std::string_view map_no);
std::string nes2_disk_set();
std::string cannot_be_created(std::string_view name);
std::string write_error();
std::string read_error();
std::string known_line(std::string_view title, std::string_view board, int map_no);
// "size : NAME holds SIZE bytes, not a whole number of UNIT KiB units: ...",
// the report's word on data the header cannot count.
std::string units_line(std::string_view name, long long size, int unit_kib);
// "dump : NAME   map-no : N   from : ...": the list of dumps, or the board
// of the game's cartridge.
std::string dump_line(std::string_view name, int map_no);
std::string dump_line(std::string_view name, int map_no, std::string_view board,
                      std::string_view title);
std::string standing_line(std::string_view standing);
std::string auto_not_known();
std::string auto_no_number(std::string_view title, std::string_view board);
std::string auto_boards_disagree(std::string_view title, std::string_view choices);
std::string auto_disk_set();
// Advice on standard error.
std::string advice_listed_otherwise(std::string_view title, std::string_view board, int map_no);
std::string advice_dump_otherwise(std::string_view name, int map_no);
std::string advice_dump_otherwise(std::string_view name, int map_no, std::string_view board,
                                  std::string_view title);
std::string advice_listed_boards(std::string_view title, std::string_view choices);
std::string advice_usage();
// COMMAND as "trellim game" or "trellim --nes2 game".
std::string advice_give_number(std::string_view command);
std::string advice_nes2_numbers(std::string_view pasofile, std::string_view map_no);
std::string advice_prm_missing(std::string_view found, std::string_view prm);
std::string advice_similar_sets(std::string_view base, std::string_view sets);
std::string advice_give_disk_number(std::string_view pasofile);
std::string advice_did_you_mean(std::string_view named, std::string_view set,
                                std::string_view map_no);
// The same with COMMAND, the options and the set ("--fds disk"), in place of
// the set.
std::string advice_did_you_mean(std::string_view named, std::string_view set,
                                std::string_view command, std::string_view map_no);
std::string advice_nes2_guesses(std::string_view guesses);
std::string advice_units(std::string_view name, long long size, int unit_kib);

// What the cartridge list's bad-dump mark means (for standing_line), and
// the advice with a number.
std::string bad_cartridge_dump();
std::string advice_cartridge_standing(std::string_view title);

// A listed number above 255 without --nes2, and its advice (COMMAND as
// "trellim --nes2 game").
std::string auto_needs_nes2(std::string_view name, int map_no);
std::string advice_nes2_auto(std::string_view command);

// --repeat-prg: the advice (COMMAND as "trellim --repeat-prg game"), the
// report's line, the refusals.
std::string advice_repeat_prg(std::string_view command, std::string_view map_no);
std::string prg_repeated(std::string_view name);
std::string repeat_prg_size(std::string_view name, long long size);
std::string repeat_prg_disk_set();
std::string fds_with_repeat_prg();

// Disk sets and --fds: the texts that end a run, the report's lines, advice.
std::string fds_with_nes2();
std::string fds_cartridge_set();
std::string not_a_disk_side(std::string_view name, std::string_view found);
std::string side_changed(std::string_view name, std::string_view what);
std::string side_missing(std::string_view name);
std::string chr_left_out(std::string_view name);
std::string known_disk_line(std::string_view title, std::string_view serial);
std::string disk_not_known();
// "block 1 : FIELDS", the fields as the report spaces them.
std::string disk_block1_line(std::string_view fields);
std::string disk_probably(std::string_view named);
std::string bad_disk_standing();
std::string advice_fds(std::string_view pasofile, std::string_view fds);
std::string advice_known_disk(std::string_view title, std::string_view serial, bool bad);
// FOUND and BY_NAME as "disk 1 side A".
std::string advice_side_numbers(std::string_view name, std::string_view found,
                                std::string_view by_name);
std::string advice_crcs_wrong(std::string_view name, std::string_view count);
std::string advice_not_a_side(std::string_view name, std::string_view found);
std::string advice_bios();

// --fix: the texts that end a run, the report's lines on the header.
std::string fix_with_fds();
std::string not_an_image(std::string_view name, std::string_view found);
std::string image_cut_short(std::string_view name, long long counted, long long follow);
// "header : CHANGE", as "mapper 68 -> 4".
std::string header_changed(std::string_view change);
std::string header_right();
std::string data_past(std::string_view name, long long count);
std::string fixed(std::string_view name);
std::string already_right(std::string_view name);

}  // namespace trellim::testing
