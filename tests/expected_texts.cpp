/*
 * Builds the wording that the black-box tests compare with what the converter printed, so a
 * changed space, capital or line end here changes what a test accepts. Names and numbers passed in
 * are copied into a new std::string, so a result stays valid after the arguments are gone, and the
 * functions can be called in any order. A finished text goes through text() once, as a whole;
 * run_ending, units_text and bad_cartridge_dump hold wording that several texts share. Tests join
 * the results in output order, such as banner(), report(), created(). Report texts keep a space
 * before their line end, while advice starts with "trellim: " and has no such space.
 */
#include "expected_texts.h"

#include "blackbox.h"

namespace trellim::testing {

namespace {
// "file:NAME WHAT", one of the texts that end a run.
std::string run_ending(std::string_view name, std::string_view what) {
  // The views are copied into strings first because operator+ does not join a std::string and a
  // std::string_view. With "game.dka" and "not found" this gives "file:game.dka not found ", then
  // the blank line and the <BR> line. The text() call is made here, so callers return the result
  // as it is.
  return text("file:" + std::string(name) + " " + std::string(what) + " \n\n <BR> \n\n");
}
}  // namespace

// Unlike the refusals built by run_ending, the usage texts start with a space and have no <BR>
// line.
std::string usage() {
  return text(" trellim pasofile map-no \n\n");
}
// The header must have at least 13 bytes, since at() throws std::out_of_range when byte 12 is
// missing. Only bytes 7, 8, 10, 11 and 12 are looked at, and nothing checks that they mark a NES
// 2.0 header.
std::string nes2_report(const std::string& header) {
  // The cast to unsigned char keeps bytes from 0x80 up positive. With a signed char, 0xF0 >> 4
  // would give -1 instead of 15, and the submapper and RAM sizes would come out wrong.
  const auto byte = [&header](std::size_t at) { return static_cast<unsigned char>(header.at(at)); };
  // A RAM size is stored as a shift count: 0 means no RAM, and otherwise the size is 64 << shift,
  // so 7 gives 8192 bytes and the largest four-bit value, 15, gives 2097152. The parentheses
  // around the choice are needed because ?: binds more weakly than +.
  const auto ram = [](const char* what, unsigned shift) {
    return std::string(what) +
           (shift == 0 ? " none" : " " + std::to_string(64U << shift) + " bytes");
  };
  // The order of both tables is the meaning of the two-bit fields that index them, so entries
  // cannot be rearranged. The mask with 3 below keeps the index inside the four entries whatever
  // the other bits hold.
  static const char* const timings[] = {"NTSC", "PAL", "several regions", "Dendy"};
  static const char* const consoles[] = {"NES or Famicom", "Vs. System", "PlayChoice-10",
                                         "extended"};
  // Bytes 10 and 11 each hold two sizes, the low four bits for plain RAM and the high four for
  // battery-backed RAM. A byte 10 of 0x70 therefore reads "work RAM none, battery-backed RAM 8192
  // bytes". The submapper is the high half of byte 8, so 0x21 there gives submapper 2.
  return text("nes2 : submapper " + std::to_string(byte(8) >> 4) + ", " +
              ram("work RAM", byte(10) & 0x0FU) + ", " + ram("battery-backed RAM", byte(10) >> 4) +
              ", " + ram("CHR-RAM", byte(11) & 0x0FU) + ", " +
              ram("battery-backed CHR-RAM", byte(11) >> 4) + ", timing " + timings[byte(12) & 3U] +
              ", console " + consoles[byte(7) & 3U] + " \n");
}
std::string usage_all() {
  // The adjacent literals join into one line of output; the break between them is only in the
  // source, and the space before the closing quote separates the two options.
  return text(
      " trellim [--nes2] [--fix] --all [--titles] [--to out] [--report file.csv] "
      "[--dry-run] folder \n\n");
}
std::string usage_fix() {
  return text(
      " trellim [--nes2] [--dry-run] --fix image [map-no]   or   --fix image image ... \n\n");
}
// The text starts with a line end, so a run's expected output begins with an empty line. The tests
// put it before the first report or refusal.
std::string banner() {
  return text("\nZelvony v1.1b \n\n");
}

// The number is the count of bytes read, which can be less than the file's size: when a
// 2097152-byte disk file meets a write error in its first block, the expected line says 1048576,
// and a file whose first read fails is reported with 0.
std::string report(std::string_view name, long long get_len) {
  return text("file : " + std::string(name) + "   get_len : " + std::to_string(get_len) +
              " byte \n");
}

// The two spaces on either side of "Created" are part of the text. The capital differs from "not
// created" below, so the two cannot be made from one pattern without changing the wording.
std::string created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  Created  \n");
}
std::string not_created(std::string_view nes) {
  return text("\nFile : " + std::string(nes) + "  not created  \n");
}
// The space before "file:" sets this apart from the other "not found" ending, which is why it does
// not go through run_ending.
std::string prm_not_found(std::string_view name) {
  return text(" file:" + std::string(name) + " not found \n\n <BR> \n\n");
}
std::string not_found(std::string_view name) {
  return run_ending(name, "not found");
}
// This has neither the "file:" prefix nor the <BR> ending, because missing character data does not
// end the run: the disk tests expect the copying to go on after it and the status to be 0.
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
// The map-no is taken as text, not as a number, so that an argument that is no number at all can
// be repeated in the message.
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
// No file is named here. The line comes directly after the report() line of the file that was
// being copied, and that order tells which file it belongs to; read_error() works the same way.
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
// The number of arguments picks the overload: with a board and a title the source reads "from :
// board BOARD of TITLE", and without them "from : the list of dumps".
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
// The choices follow "gives this data " directly, so the caller passes them already worded and
// joined, without a final full stop or line end.
std::string auto_boards_disagree(std::string_view title, std::string_view choices) {
  return text("map-no:auto " + std::string(title) + ": the list gives this data " +
              std::string(choices) + " \n");
}
// This one ends with the blank line and <BR> of a text that ends a run, whereas the other
// map-no:auto texts are single lines.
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
  return text(
      "trellim: map-no is a number from 0 to 255, or auto to take it from the lists; trellim "
      "--help tells more\n");
}
// The command is followed by the literal word NUMBER, a placeholder for the user to fill in, so it
// must be passed without a map-no.
std::string advice_give_number(std::string_view command) {
  return text(
      "trellim: no list gives this set's mapper number: find its board (the name printed on the "
      "cartridge's board or label, or the game's known iNES header; the manual lists the common "
      "boards), then give its number: " +
      std::string(command) + " NUMBER\n");
}
std::string advice_nes2_numbers(std::string_view pasofile, std::string_view map_no) {
  return text(
      "trellim: numbers up to 4095, and submappers, need a NES 2.0 header: trellim --nes2 " +
      std::string(pasofile) + " " + std::string(map_no) + "\n");
}
std::string advice_prm_missing(std::string_view found, std::string_view prm) {
  return text("trellim: " + std::string(found) + " is here but " + std::string(prm) +
              " is not: every set needs its parameter file, whose first line holds the mirroring "
              "and battery letters (an empty file is a valid default)\n");
}
std::string advice_similar_sets(std::string_view base, std::string_view sets) {
  return text("trellim: no set " + std::string(base) +
              " here; sets with a similar name: " + std::string(sets) + "\n");
}
std::string advice_give_disk_number(std::string_view pasofile) {
  return text("trellim: a disk set has no mapper number: trellim --fds " + std::string(pasofile) +
              " writes the .fds image that emulators load; trellim --help tells more\n");
}
// The set's name also serves as the command here, so "game.prg", "game" and "4" end in "did you
// mean trellim game 4?". Four arguments select the overload below, so this does not call itself.
std::string advice_did_you_mean(std::string_view named, std::string_view set,
                                std::string_view map_no) {
  return advice_did_you_mean(named, set, set, map_no);
}
// The space before the map-no is added only when there is one: an empty map-no gives "trellim
// --fds disk?" and not a space before the question mark.
std::string advice_did_you_mean(std::string_view named, std::string_view set,
                                std::string_view command, std::string_view map_no) {
  return text("trellim: " + std::string(named) + " is one of the files of the set " +
              std::string(set) + "; did you mean trellim " + std::string(command) +
              (map_no.empty() ? "" : " ") + std::string(map_no) + "?\n");
}

// Returned without a line end and without text(), because it is a fragment: standing_line() and
// advice_cartridge_standing() put it inside a longer line and convert that line as a whole.
std::string bad_cartridge_dump() {
  return "marked a bad dump in the list of known cartridges: the data may not be what the "
         "cartridge holds, and the image may not run";
}
std::string advice_cartridge_standing(std::string_view title) {
  return text("trellim: the list of known cartridges has this set as " + std::string(title) + ", " +
              bad_cartridge_dump() + "\n");
}
std::string auto_needs_nes2(std::string_view name, int map_no) {
  return text("map-no:auto " + std::string(name) + " is mapper " + std::to_string(map_no) +
              ", which only a NES 2.0 header holds \n");
}
std::string advice_nes2_auto(std::string_view command) {
  return text("trellim: " + std::string(command) + " auto writes it\n");
}
std::string advice_repeat_prg(std::string_view command, std::string_view map_no) {
  return text("trellim: " + std::string(command) + " " + std::string(map_no) +
              " writes the 8 KiB twice, so that the image holds the 16 KiB its header counts; a "
              "board without program banking shows the same bytes twice all the same\n");
}
// The size is fixed at 8192 in the wording, since the repeating applies to 8 KiB only.
// repeat_prg_size() takes the size as an argument because it reports data of some other length.
std::string prg_repeated(std::string_view name) {
  return text("size : " + std::string(name) +
              " holds 8192 bytes, written twice: the image holds the 16 KiB the header counts \n");
}
std::string repeat_prg_size(std::string_view name, long long size) {
  return text("--repeat-prg is for 8 KiB of program data: " + std::string(name) + " holds " +
              std::to_string(size) + " bytes \n\n <BR> \n\n");
}
std::string repeat_prg_disk_set() {
  return text(
      "--repeat-prg not for a disk set: it repeats a cartridge's program data \n\n <BR> \n\n");
}
std::string fds_with_repeat_prg() {
  return text(
      "--fds and --repeat-prg not together: a .fds image has no program data \n\n <BR> \n\n");
}
std::string fds_with_nes2() {
  return text("--fds and --nes2 not together: a .fds image has no iNES header \n\n <BR> \n\n");
}
std::string fds_cartridge_set() {
  return text(
      "--fds not for a cartridge set: its parameter line does not make it a disk set \n\n <BR> "
      "\n\n");
}
// The joined string is a temporary that lives until the full call ends, so the view run_ending
// receives stays valid. The text found continues after the colon and should bring no line end, as
// run_ending adds the ending.
std::string not_a_disk_side(std::string_view name, std::string_view found) {
  return run_ending(name, "is not a disk side: " + std::string(found));
}
std::string side_changed(std::string_view name, std::string_view what) {
  return text("side : " + std::string(name) + "   " + std::string(what) + " \n");
}
std::string side_missing(std::string_view name) {
  return text("side : " + std::string(name) +
              " not found: written as an unformatted side of 65500 zero bytes \n");
}
std::string chr_left_out(std::string_view name) {
  return text("file : " + std::string(name) +
              " left out: a .fds image has no place for character data \n");
}
std::string known_disk_line(std::string_view title, std::string_view serial) {
  return text("disk : " + std::string(title) + "   serial : " + std::string(serial) + " \n");
}
std::string disk_not_known() {
  return text("disk : not in the list of known disks \n");
}
std::string disk_block1_line(std::string_view fields) {
  return text("block 1 : " + std::string(fields) + " \n");
}
std::string disk_probably(std::string_view named) {
  return text("probably : " + std::string(named) +
              ", its data changed since (a disk keeps its saves) \n");
}
// The words from "a known bad dump" on also stand in advice_known_disk(), so a change of wording
// has to be made in both places.
std::string bad_disk_standing() {
  return text("standing : a known bad dump: the image may not run as the disk was sold \n");
}
std::string advice_fds(std::string_view pasofile, std::string_view fds) {
  return text("trellim: emulators load disk games as .fds images: trellim --fds " +
              std::string(pasofile) + " writes " + std::string(fds) + "\n");
}
std::string advice_known_disk(std::string_view title, std::string_view serial, bool bad) {
  return text("trellim: the list of known disks has this set as " + std::string(title) +
              ", serial " + std::string(serial) +
              (bad ? ", a known bad dump: the image may not run as the disk was sold" : "") + "\n");
}
// Block 1 comes first and the file name second: a game.dkb whose block 1 says side A reads "holds
// disk 1 side A by its block 1, not disk 1 side B as its name says". Swapping the two arguments
// would still compile.
std::string advice_side_numbers(std::string_view name, std::string_view found,
                                std::string_view by_name) {
  return text("trellim: " + std::string(name) + " holds " + std::string(found) +
              " by its block 1, not " + std::string(by_name) +
              " as its name says; the .fds keeps it where its name puts it\n");
}
std::string advice_crcs_wrong(std::string_view name, std::string_view count) {
  return text("trellim: " + std::string(name) + ": " + std::string(count) +
              " of its block CRCs do not match their blocks; they are left out all the same\n");
}
std::string advice_not_a_side(std::string_view name, std::string_view found) {
  return text("trellim: " + std::string(name) +
              " is not a disk side that --fds can take: " + std::string(found) + "\n");
}
std::string advice_bios() {
  return text(
      "trellim: emulators run a .fds with your own copy of the console's disk BIOS "
      "(disksys.rom), which trellim does not ship\n");
}

namespace {
// What the advice and the report say of data the header cannot count.
std::string units_text(std::string_view name, long long size, int unit_kib) {
  // The division rounds down to the whole units: 20000 bytes in 16 KiB units are 20000 / 16384, so
  // the header counts 1. The unit must not be 0, and nothing here checks that the size really
  // leaves a remainder. The LL makes the product and the division at least 64 bits wide, to match
  // the size.
  return std::string(name) + " holds " + std::to_string(size) + " bytes, not a whole number of " +
         std::to_string(unit_kib) + " KiB units: the header counts " +
         std::to_string(size / (unit_kib * 1024LL)) + ", so the image will not load as it stands";
}
}  // namespace

// Advice and report line share the sentence from units_text() and differ only in what they put
// around it, "trellim: " here, and "size : " with a space before the line end in units_line().
std::string advice_units(std::string_view name, long long size, int unit_kib) {
  return text("trellim: " + units_text(name, size, unit_kib) + "\n");
}
std::string units_line(std::string_view name, long long size, int unit_kib) {
  return text("size : " + units_text(name, size, unit_kib) + " \n");
}

std::string fix_with_fds() {
  return text(
      "--fix and --fds not together: --fix makes the .fds of an old disk image itself \n\n <BR> "
      "\n\n");
}
std::string not_an_image(std::string_view name, std::string_view found) {
  return run_ending(name, "is not an iNES image: " + std::string(found));
}
// The counted bytes come first and those present second, so 40960 and 30000 read "its header
// counts 40960 bytes of data, and 30000 follow it". Both are long long, so the order is not
// checked by the compiler.
std::string image_cut_short(std::string_view name, long long counted, long long follow) {
  return run_ending(name, "is cut short: its header counts " + std::to_string(counted) +
                              " bytes of data, and " + std::to_string(follow) + " follow it");
}
std::string header_changed(std::string_view change) {
  return text("header : " + std::string(change) + " \n");
}
std::string header_right() {
  return text("header : already as trellim writes it \n");
}
std::string data_past(std::string_view name, long long count) {
  return text("size : " + std::string(name) + " holds " + std::to_string(count) +
              " bytes past the data its header counts: kept as they stand \n");
}
std::string fixed(std::string_view name) {
  return text("\nFile : " + std::string(name) + "  Fixed  \n");
}
// Tests tell a file that was rewritten from one left as it was by this line: "Fixed" has a
// capital, "already right" has none.
std::string already_right(std::string_view name) {
  return text("\nFile : " + std::string(name) + "  already right  \n");
}

}  // namespace trellim::testing
