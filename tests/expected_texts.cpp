#include "expected_texts.h"

#include "blackbox.h"

namespace trellim::testing {

namespace {
// "file:NAME WHAT", one of the texts that end a run.
std::string run_ending(std::string_view name, std::string_view what) {
  return text("file:" + std::string(name) + " " + std::string(what) + " \n\n <BR> \n\n");
}
}  // namespace

std::string usage() {
  return text(" trellim pasofile map-no \n\n");
}
std::string banner() {
  return text("\nZelvony v1.1b \n\n");
}

std::string report(std::string_view name, long long get_len) {
  return text("file : " + std::string(name) + "   get_len : " + std::to_string(get_len) +
              " byte \n");
}

std::string created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  Created  \n");
}
std::string not_created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  not created  \n");
}
std::string prm_not_found(std::string_view name) {
  return text(" file:" + std::string(name) + " not found \n\n <BR> \n\n");
}
std::string not_found(std::string_view name) {
  return run_ending(name, "not found");
}
std::string chr_not_found(std::string_view name) {
  return text(std::string(name) + " not found \n");
}
std::string too_large(std::string_view name) {
  return run_ending(name, "too large");
}
std::string cannot_be_read(std::string_view name) {
  return run_ending(name, "cannot be read");
}
std::string is_empty(std::string_view name) {
  return run_ending(name, "is empty");
}
std::string map_no_out_of_range(std::string_view map_no) {
  return text("map-no:" + std::string(map_no) + " not a number from 0 to 255 \n\n <BR> \n\n");
}
std::string map_no_out_of_range_nes2(std::string_view map_no) {
  return text("map-no:" + std::string(map_no) +
              " not a number from 0 to 4095, or from 0.0 to 4095.15 with a submapper \n\n <BR> "
              "\n\n");
}
std::string nes2_disk_set() {
  return text(
      "--nes2 not for a disk set: a NES 2.0 header has no place for disk sides \n\n <BR> "
      "\n\n");
}
std::string cannot_be_created(std::string_view name) {
  return run_ending(name, "cannot be created");
}
std::string write_error() {
  return text("Write Error \n");
}
std::string read_error() {
  return text("Read Error \n");
}

std::string known_line(std::string_view title, std::string_view board, int map_no) {
  return text("game : " + std::string(title) + "   board : " + std::string(board) +
              "   map-no : " + std::to_string(map_no) + " \n");
}
std::string dump_line(std::string_view name, int map_no) {
  return text("dump : " + std::string(name) + "   map-no : " + std::to_string(map_no) +
              "   from : the list of dumps \n");
}
std::string dump_line(std::string_view name, int map_no, std::string_view board,
                      std::string_view title) {
  return text("dump : " + std::string(name) + "   map-no : " + std::to_string(map_no) +
              "   from : board " + std::string(board) + " of " + std::string(title) + " \n");
}
std::string standing_line(std::string_view standing) {
  return text("standing : " + std::string(standing) + " \n");
}
std::string auto_not_known() {
  return text("map-no:auto not in the list of known cartridges \n");
}
std::string auto_no_number(std::string_view title, std::string_view board) {
  return text("map-no:auto " + std::string(title) + " (board " + std::string(board) +
              ") has no mapper number in the list \n");
}
std::string auto_boards_disagree(std::string_view title, std::string_view choices) {
  return text("map-no:auto " + std::string(title) + ": the list gives this data " +
              std::string(choices) + " \n");
}
std::string auto_disk_set() {
  return text("map-no:auto not for a disk set \n\n <BR> \n\n");
}
std::string advice_listed_otherwise(std::string_view title, std::string_view board, int map_no) {
  return text("trellim: the list of known cartridges has this set as " + std::string(title) +
              ", board " + std::string(board) + ", map-no " + std::to_string(map_no) + "\n");
}
std::string advice_dump_otherwise(std::string_view name, int map_no) {
  return text("trellim: the list of dumps has this set as " + std::string(name) + ", map-no " +
              std::to_string(map_no) + "\n");
}
std::string advice_dump_otherwise(std::string_view name, int map_no, std::string_view board,
                                  std::string_view title) {
  return text("trellim: the list of dumps has this set as " + std::string(name) + ", map-no " +
              std::to_string(map_no) + ", from board " + std::string(board) + " of " +
              std::string(title) + "\n");
}
std::string advice_listed_boards(std::string_view title, std::string_view choices) {
  return text("trellim: the list of known cartridges gives this set, " + std::string(title) + ", " +
              std::string(choices) + "\n");
}
std::string advice_nes2_guesses(std::string_view guesses) {
  return text("trellim: no list gives these fields of the NES 2.0 header, so they are guesses: " +
              std::string(guesses) + "\n");
}
std::string advice_usage() {
  return text("trellim: trellim --help tells more\n");
}
std::string advice_give_number(std::string_view pasofile) {
  return text("trellim: give the mapper number yourself, as in trellim " + std::string(pasofile) +
              " 4; the game's known iNES header has it, and the manual lists the common boards; "
              "trellim --help tells more\n");
}
std::string advice_give_disk_number(std::string_view pasofile) {
  return text("trellim: give the mapper number yourself, as in trellim " + std::string(pasofile) +
              " 0 (0 is usual for disk sets); trellim --help tells more\n");
}
std::string advice_did_you_mean(std::string_view named, std::string_view set,
                                std::string_view map_no) {
  return text("trellim: " + std::string(named) + " is one of the files of the set " +
              std::string(set) + "; did you mean trellim " + std::string(set) + " " +
              std::string(map_no) + "?\n");
}

namespace {
// What the advice and the report say of data the header cannot count.
std::string units_text(std::string_view name, long long size, int unit_kib) {
  return std::string(name) + " holds " + std::to_string(size) + " bytes, not a whole number of " +
         std::to_string(unit_kib) + " KiB units: the header counts " +
         std::to_string(size / (unit_kib * 1024LL)) + ", so the image will not load as it stands";
}
}  // namespace

std::string advice_units(std::string_view name, long long size, int unit_kib) {
  return text("trellim: " + units_text(name, size, unit_kib) + "\n");
}
std::string units_line(std::string_view name, long long size, int unit_kib) {
  return text("size : " + units_text(name, size, unit_kib) + " \n");
}

}  // namespace trellim::testing
