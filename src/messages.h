// Every text the converter prints, and the one way they reach standard
// output and standard error. In the texts, "\n" goes out as the platform's
// line end, and each "%s" or "%ld" is filled in, in order: "%s" with a file
// name as the run built it, the mapper number as given, a title, a board or
// a number, "%ld" with a byte count. Every blank counts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace trellim::messages {

inline constexpr std::string_view usage = " trellim pasofile map-no \n\n";
// The usage of --fix and of --all, for a command line of theirs that is
// none.
inline constexpr std::string_view usage_fix =
    " trellim [--nes2] [--dry-run] --fix image [map-no]   or   --fix image image ... \n\n";
inline constexpr std::string_view usage_all =
    " trellim [--nes2] [--fix] --all [--titles] [--to out] [--report file.csv] [--dry-run] "
    "folder \n\n";
// After the usage line, for --help or -h.
inline constexpr std::string_view help =
    "Turns an NES game kept as a Pasofami file set (pasofile.prm with .prg and\n"
    ".chr, or with .dka to .dkd) into one iNES image, pasofile.NES, that\n"
    "emulators load: the data copied byte for byte behind a 16-byte header.\n"
    "\n"
    "map-no is the mapper number of the game's board, 0 to 255. Give auto to\n"
    "take it from trellim's lists of known cartridges and dumps, which find the\n"
    "game by its data; or look up the game's iNES header, or see the common\n"
    "boards in the manual.\n"
    "\n"
    "trellim --nes2 pasofile map-no writes a NES 2.0 header instead: exact\n"
    "sizes, RAM, timing and a submapper, from the lists where they know the\n"
    "game; map-no is then 0 to 4095, or N.S with a submapper S from 0 to 15.\n"
    "\n"
    "trellim --fds pasofile [map-no] turns a disk set into pasofile.fds, the\n"
    "image emulators load disk games from: every side checked and written in\n"
    "its place. Emulators run it with your own copy of the disk BIOS.\n"
    "\n"
    "trellim --repeat-prg pasofile map-no writes 8 KiB of program data twice,\n"
    "so that the image holds the 16 KiB its header counts.\n"
    "\n"
    "trellim --fix image [map-no] repairs an image made before: its header is\n"
    "rebuilt from the lists (auto when map-no is left out; with --nes2 as NES\n"
    "2.0), its data never changes; an old disk image becomes image.fds.\n"
    "\n"
    "trellim --all folder converts every set under folder and its folders\n"
    "below, each as it would alone (auto; a disk set with --fds), one line a\n"
    "set and a summary. --titles names the images by the lists' titles, --to\n"
    "out writes them under out, --report file.csv lists every set, --dry-run\n"
    "writes nothing; --all --fix folder repairs every image made before.\n"
    "\n"
    "On Windows, trellim /? is trellim --help, and a set's files or a folder\n"
    "dropped on trellim.exe (or a double-click) convert with auto in a window\n"
    "that waits for Enter.\n"
    "\n"
    "More: man trellim (on Windows, trellim-manual.txt beside trellim.exe).\n";
// For --version: the program and its version.
inline constexpr std::string_view version = "trellim %s\n";
inline constexpr std::string_view banner = "\nZelvony v1.1b \n\n";

// Texts that end a run.
inline constexpr std::string_view map_no_out_of_range =
    "map-no:%s not a number from 0 to 255 \n\n <BR> \n\n";
inline constexpr std::string_view map_no_out_of_range_nes2 =
    "map-no:%s not a number from 0 to 4095, or from 0.0 to 4095.15 with a submapper \n\n <BR> "
    "\n\n";
inline constexpr std::string_view nes2_disk_set =
    "--nes2 not for a disk set: a NES 2.0 header has no place for disk sides \n\n <BR> \n\n";
inline constexpr std::string_view fds_with_nes2 =
    "--fds and --nes2 not together: a .fds image has no iNES header \n\n <BR> \n\n";
inline constexpr std::string_view fds_with_repeat_prg =
    "--fds and --repeat-prg not together: a .fds image has no program data \n\n <BR> \n\n";
inline constexpr std::string_view repeat_prg_disk_set =
    "--repeat-prg not for a disk set: it repeats a cartridge's program data \n\n <BR> \n\n";
// --repeat-prg with program data of another size than 8 KiB: the file, its
// size.
inline constexpr std::string_view repeat_prg_size =
    "--repeat-prg is for 8 KiB of program data: %s holds %s bytes \n\n <BR> \n\n";
inline constexpr std::string_view fix_with_fds =
    "--fix and --fds not together: --fix makes the .fds of an old disk image itself \n\n <BR> "
    "\n\n";
inline constexpr std::string_view fix_with_repeat_prg =
    "--fix and --repeat-prg not together: --fix never moves an image's data \n\n <BR> \n\n";
inline constexpr std::string_view collection_options_alone =
    "--titles, --to and --report are for --all: they name, place and list a collection's "
    "images \n\n <BR> \n\n";
inline constexpr std::string_view dry_run_alone =
    "--dry-run is for --all and --fix: a single conversion writes its image or nothing "
    "\n\n <BR> \n\n";
inline constexpr std::string_view all_with_fds =
    "--all and --fds not together: --all converts each disk set into its .fds itself \n\n <BR> "
    "\n\n";
inline constexpr std::string_view all_with_repeat_prg =
    "--all and --repeat-prg not together: --all writes 8 KiB of program data twice itself "
    "\n\n <BR> \n\n";
inline constexpr std::string_view fix_titles_in_place =
    "--titles with --all --fix needs --to: a repair in place keeps each image's name \n\n <BR> "
    "\n\n";
inline constexpr std::string_view fix_number_with_images =
    "map-no:%s with more than one image: a number is for one image; several take auto "
    "\n\n <BR> \n\n";
// --all with a folder it cannot read: the folder, why.
inline constexpr std::string_view folder_cannot_be_read =
    "folder:%s cannot be read: %s \n\n <BR> \n\n";
// --to with something there that is no folder, or a folder that cannot be
// made: what, why.
inline constexpr std::string_view to_cannot_be_made = "folder:%s cannot be made: %s \n\n <BR> \n\n";
// --fix: a folder given as the image; an image that another program
// changed while it was read; one that may not be written, or is on a disk
// that cannot be; data no header makes load; a repair that stops.
inline constexpr std::string_view image_is_a_folder = "file:%s is a folder \n\n <BR> \n\n";
inline constexpr std::string_view image_changed =
    "file:%s changed while trellim read it: nothing was written to it \n\n <BR> \n\n";
inline constexpr std::string_view image_read_only =
    "file:%s is read-only: nothing was written to it \n\n <BR> \n\n";
inline constexpr std::string_view image_on_read_only_disk =
    "file:%s is on a disk that cannot be written: nothing was written to it \n\n <BR> \n\n";
inline constexpr std::string_view image_cannot_be_written =
    "file:%s cannot be written: nothing was written to it \n\n <BR> \n\n";
inline constexpr std::string_view image_no_prg =
    "file:%s holds no program data: no header makes it load \n\n <BR> \n\n";
inline constexpr std::string_view not_fixed = "\nFile : %s  not fixed  \n";
// A dry run's last line: the file, and what the run would have done.
inline constexpr std::string_view dry_run_end =
    "\nFile : %s  would be %s (a dry run: nothing written)  \n";
// An old disk image: the number or --nes2 given, which its .fds does not use.
inline constexpr std::string_view disk_image_options =
    "size : an old disk image becomes a .fds, which has no iNES header: %s not used \n";
// A file at the name an image would take that is left as it stands, and
// the image's own name where its .fds would take it.
inline constexpr std::string_view name_kept =
    "file : %s kept as it is: another file has that name, so the image goes beside it \n";
inline constexpr std::string_view name_is_the_image =
    "file : %s kept as it is: it is the image itself, so its .fds goes beside it \n";
// --fix with a file it cannot take as an image: the file, what was found.
inline constexpr std::string_view not_an_image = "file:%s is not an iNES image: %s \n\n <BR> \n\n";
// --fix with an image whose header counts more data than follows it: the
// image, the bytes counted ("more" where beyond any file), the bytes there.
inline constexpr std::string_view image_cut_short =
    "file:%s is cut short: its header counts %s bytes of data, and %s follow it \n\n <BR> "
    "\n\n";
inline constexpr std::string_view fds_cartridge_set =
    "--fds not for a cartridge set: its parameter line does not make it a disk set \n\n <BR> "
    "\n\n";
// A disk file that --fds cannot take as a side: the file, what was found.
inline constexpr std::string_view not_a_disk_side = "file:%s is not a disk side: %s \n\n <BR> \n\n";
inline constexpr std::string_view prm_not_found = " file:%s not found \n\n <BR> \n\n";
inline constexpr std::string_view not_found = "file:%s not found \n\n <BR> \n\n";
inline constexpr std::string_view cannot_be_read = "file:%s cannot be read \n\n <BR> \n\n";
inline constexpr std::string_view is_empty = "file:%s is empty \n\n <BR> \n\n";
inline constexpr std::string_view too_large = "file:%s too large \n\n <BR> \n\n";
inline constexpr std::string_view cannot_be_created = "file:%s cannot be created \n\n <BR> \n\n";
inline constexpr std::string_view auto_disk_set = "map-no:auto not for a disk set \n\n <BR> \n\n";

// A missing character-data file; the run goes on without it.
inline constexpr std::string_view chr_not_found = "%s not found \n";

inline constexpr std::string_view report = "file : %s   get_len : %ld byte \n";
inline constexpr std::string_view write_error = "Write Error \n";
inline constexpr std::string_view read_error = "Read Error \n";
// "auto": the cartridge the list knows, or why no number can be taken from
// it; the last two end the run with not_created.
inline constexpr std::string_view known_cartridge = "game : %s   board : %s   map-no : %s \n";
inline constexpr std::string_view auto_not_known =
    "map-no:auto not in the list of known cartridges \n";
inline constexpr std::string_view auto_no_number =
    "map-no:auto %s (board %s) has no mapper number in the list \n";
// The list gives the data boards with different numbers: the title and
// board_choices().
inline constexpr std::string_view auto_boards_disagree =
    "map-no:auto %s: the list gives this data %s \n";
// "auto": a dump that only the list of dumps knows, with its number, where
// the number came from, and what the list's standing means for the image.
inline constexpr std::string_view known_dump =
    "dump : %s   map-no : %s   from : the list of dumps \n";
inline constexpr std::string_view known_dump_from_board =
    "dump : %s   map-no : %s   from : board %s of %s \n";
inline constexpr std::string_view dump_standing = "standing : %s \n";
// What the cartridge list's mark of a bad dump means.
inline constexpr std::string_view bad_cartridge_dump =
    "marked a bad dump in the list of known cartridges: the data may not be what the cartridge "
    "holds, and the image may not run";
// "auto" with data not listed as a whole, one chip of which is a listed
// cartridge's: the cartridge, its board and number, said as probable, and
// what differs; or why no number can be taken from it (the cartridge, the
// size of its missing character data, why it is missing; the chip, the
// cartridges, their numbers).
inline constexpr std::string_view chip_game = "game : probably %s   board : %s   map-no : %s \n";
inline constexpr std::string_view chip_differs = "probably : %s \n";
inline constexpr std::string_view auto_chr_missing =
    "map-no:auto %s: its program data is this cartridge's, whose %s bytes of character data are "
    "missing (%s) \n";
inline constexpr std::string_view auto_chip_numbers =
    "map-no:auto the %s is listed cartridges' (%s), on boards with different numbers: %s \n";
// --fix with a number the lists know otherwise: the number given, the
// game, and the list's number.
inline constexpr std::string_view fix_number_contradicted =
    "map-no : %s given; the lists have this image as %s, map-no %s \n";
// --nes2: each field of the header the run wrote.
inline constexpr std::string_view nes2_line = "nes2 : %s \n";
// The parameter line beside what the lists know: what it gives, what the
// list says, for the mirroring or the battery; a parameter file that is not
// text (the file, the byte and its position, what the run took from it);
// one that marks a disk set beside program data and no disk file.
inline constexpr std::string_view prm_contradicted =
    "prm : the parameter line gives %s; the list gives %s: the image keeps the parameter "
    "line's \n";
inline constexpr std::string_view prm_not_text =
    "prm : %s is not text (byte 0x%s at position %s): its first line was taken as it stands: %s "
    "\n";
inline constexpr std::string_view prm_disk_beside_cartridge =
    "prm : %s marks a disk set ('D' at position 1), but %s is here and no disk file \n";
// The list's number is above what an iNES header holds: the title or dump,
// and the number.
inline constexpr std::string_view auto_needs_nes2 =
    "map-no:auto %s is mapper %s, which only a NES 2.0 header holds \n";
inline constexpr std::string_view auto_dump_no_number =
    "map-no:auto %s has no mapper number in the list of dumps \n";
// Data the header cannot count in whole units: the file, its size and the
// count. Said as advice (advice_line), and with "auto" in the report too
// (size_line).
inline constexpr std::string_view prg_units =
    "%s holds %s bytes, not a whole number of 16 KiB units: the header counts %s, so the "
    "image will not load as it stands";
inline constexpr std::string_view chr_units =
    "%s holds %s bytes, not a whole number of 8 KiB units: the header counts %s, so the "
    "image will not load as it stands";
inline constexpr std::string_view size_line = "size : %s \n";
// --repeat-prg: the program data written twice.
inline constexpr std::string_view prg_repeated =
    "size : %s holds 8192 bytes, written twice: the image holds the 16 KiB the header counts \n";
// --fds: what was changed in a side as read (the file, then what), a side
// missing before a later one, a character-data file left out; the disk the
// list knows, or what its block 1 says.
inline constexpr std::string_view side_changed = "side : %s   %s \n";
inline constexpr std::string_view side_missing =
    "side : %s not found: written as an unformatted side of 65500 zero bytes \n";
inline constexpr std::string_view chr_left_out =
    "file : %s left out: a .fds image has no place for character data \n";
inline constexpr std::string_view known_disk = "disk : %s   serial : %s \n";
inline constexpr std::string_view disk_not_known = "disk : not in the list of known disks \n";
// Block 1's fields: "maker $01   game ZEL   version 0   disk 1 side A   made
// 1986-02-21".
inline constexpr std::string_view disk_block1 = "block 1 : %s \n";
// The listed disks whose serial has block 1's game code, "TITLE (SERIAL)".
inline constexpr std::string_view disk_probably =
    "probably : %s, its data changed since (a disk keeps its saves) \n";
inline constexpr std::string_view bad_disk =
    "a known bad dump: the image may not run as the disk was sold";
// --fix: each field of the header that changes ("mapper 68 -> 4"), a header
// that needs none, data past what the header counts (the image, the count).
inline constexpr std::string_view header_changed = "header : %s \n";
inline constexpr std::string_view header_right = "header : already as trellim writes it \n";
inline constexpr std::string_view data_past =
    "size : %s holds %s bytes past the data its header counts: kept as they stand \n";
inline constexpr std::string_view created = "\nFile : %s  Created  \n";
// --fix: the image with its new header in place, or left as it was.
inline constexpr std::string_view fixed = "\nFile : %s  Fixed  \n";
inline constexpr std::string_view already_right = "\nFile : %s  already right  \n";
// A collection's image: one with the very bytes written was there already;
// an image already right copied into another folder.
inline constexpr std::string_view already_there = "\nFile : %s  already there  \n";
inline constexpr std::string_view copied = "\nFile : %s  Copied  \n";
inline constexpr std::string_view not_created = "\nFile : %s  not created  \n";

// A collection's words for what its lines and rows say: data files with
// no parameter file beside them (the parameter file they need), 8 KiB of
// program data written twice, a flush that failed, and an interruption.
inline constexpr std::string_view collection_no_parameter_file =
    "no parameter file beside it: make %s (an empty file is a valid default: no mirroring or "
    "battery letter), then run trellim --all again";
inline constexpr std::string_view collection_prg_repeated =
    "8 KiB of program data written twice, as --repeat-prg writes it: the only iNES image of it "
    "that loads";
inline constexpr std::string_view collection_not_durable =
    "Write Error: the image could not be flushed to stable storage";
inline constexpr std::string_view collection_interrupted =
    "Interrupted: the sets after the last line are not done; run the same command again to do "
    "them.\n";

// Advice on standard error; it never changes the exit status.
inline constexpr std::string_view advice_listed_otherwise =
    "trellim: the list of known cartridges has this set as %s, board %s, map-no %s\n";
inline constexpr std::string_view advice_listed_boards =
    "trellim: the list of known cartridges gives this set, %s, %s\n";
inline constexpr std::string_view advice_dump_otherwise =
    "trellim: the list of dumps has this set as %s, map-no %s\n";
inline constexpr std::string_view advice_dump_otherwise_from_board =
    "trellim: the list of dumps has this set as %s, map-no %s, from board %s of %s\n";
inline constexpr std::string_view advice_cartridge_standing =
    "trellim: the list of known cartridges has this set as %s, %s\n";
inline constexpr std::string_view advice_dump_standing =
    "trellim: the list of dumps has this set as %s, %s\n";
// What to do when the run could not go on: after the usage line, after a
// failed "auto" (the command with the set's name as given; for a disk set
// the set's name), and after a parameter file not found where the name
// given is one of a set's files.
inline constexpr std::string_view advice_usage =
    "trellim: map-no is a number from 0 to 255, or auto to take it from the lists; trellim --help "
    "tells more\n";
// The command, as "trellim --nes2 game", is filled in.
inline constexpr std::string_view advice_give_number =
    "trellim: no list gives this set's mapper number: find its board (the name printed on the "
    "cartridge's board or label, or the game's known iNES header; the manual lists the common "
    "boards), then give its number: %s NUMBER\n";
// A board that no mapper number describes (the Game Genie, a pass-through
// device; boards no mapper page numbers): the board.
inline constexpr std::string_view advice_no_number_exists =
    "trellim: no mapper number describes board %s, so neither an iNES nor a NES 2.0 header can "
    "say how to run this cartridge\n";
// A number or submapper given without --nes2 that --nes2 takes: the command
// with --nes2 and the number as given, each as the shell takes it.
// After auto_needs_nes2: the command with --nes2.
inline constexpr std::string_view advice_nes2_auto = "trellim: %s auto writes it\n";
inline constexpr std::string_view advice_nes2_numbers =
    "trellim: numbers up to 4095, and submappers, need a NES 2.0 header: %s %s\n";
// The output could not replace the earlier file, which another program
// holds open (an emulator that has it loaded): the output's name.
inline constexpr std::string_view advice_held_open =
    "trellim: %s is open in another program, which keeps it from being replaced (a sharing "
    "violation): close it there, an emulator that has it loaded say, then run trellim again; "
    "the earlier %s is as it was\n";
// The set's parameter file is not there, but a data file of it is.
inline constexpr std::string_view advice_prm_missing =
    "trellim: %s is here but %s is not: every set needs its parameter file, whose first line "
    "holds the mirroring and battery letters (an empty file is a valid default)\n";
// No such set; sets of a similar name are there.
inline constexpr std::string_view advice_similar_sets =
    "trellim: no set %s here; sets with a similar name: %s\n";
inline constexpr std::string_view advice_give_disk_number =
    "trellim: a disk set has no mapper number: trellim --fds %s writes the .fds image that "
    "emulators load; trellim --help tells more\n";
// Disk sets: how emulators take them (the set as given, the .fds), what the
// list of disks knows, a side whose block 1 disagrees with its file's
// letter (the file, its disk and side, then the letter's), QD CRCs that do
// not match, a side --fds would refuse, and the disk BIOS.
inline constexpr std::string_view advice_fds =
    "trellim: emulators load disk games as .fds images: trellim --fds %s writes %s\n";
inline constexpr std::string_view advice_known_disk =
    "trellim: the list of known disks has this set as %s, serial %s%s\n";
inline constexpr std::string_view advice_side_numbers =
    "trellim: %s holds disk %s side %s by its block 1, not disk %s side %s as its name says; "
    "the .fds keeps it where its name puts it\n";
inline constexpr std::string_view advice_crcs_wrong =
    "trellim: %s: %s of its block CRCs do not match their blocks; they are left out all the "
    "same\n";
inline constexpr std::string_view advice_not_a_side =
    "trellim: %s is not a disk side that --fds can take: %s\n";
inline constexpr std::string_view advice_bios =
    "trellim: emulators run a .fds with your own copy of the console's disk BIOS "
    "(disksys.rom), which trellim does not ship\n";
// The file named, the set, then the command meant ("trellim --fds game").
inline constexpr std::string_view advice_did_you_mean =
    "trellim: %s is one of the files of the set %s; did you mean %s?\n";
// 8 KiB of program data without --repeat-prg: the command with the option,
// then the number as given.
inline constexpr std::string_view advice_repeat_prg =
    "trellim: %s %s writes the 8 KiB twice, so that the image holds the 16 KiB its header "
    "counts; a board without program banking shows the same bytes twice all the same\n";
inline constexpr std::string_view advice_nes2_guesses =
    "trellim: no list gives these fields of the NES 2.0 header, so they are guesses: %s\n";
inline constexpr std::string_view advice_battery_alone =
    "trellim: the parameter line has the battery letter, but the list gives this set no "
    "battery-backed RAM: the NES 2.0 header counts none, and its battery bit stands alone\n";
inline constexpr std::string_view advice_inst_rom =
    "trellim: the list of dumps says the last 8192 bytes of %s are the PlayChoice-10's INST "
    "ROM: the NES 2.0 header does not count them as character data, and they follow it in "
    "the image as they stand\n";
inline constexpr std::string_view advice_collection_failed =
    "trellim: each failed set's line says why; convert one alone (trellim SET NUMBER, or "
    "trellim --fds SET) to read its whole report\n";
// --fix of an image that cannot be written in place: the image.
inline constexpr std::string_view advice_image_read_only =
    "trellim: make %s writable, then run the same command again; or write repaired copies "
    "elsewhere, leaving the images as they are: trellim --all --fix --to FOLDER FOLDER_OF_IMAGES\n";
inline constexpr std::string_view advice_image_read_only_disk =
    "trellim: copy %s to a disk that can be written first; or write repaired copies there: "
    "trellim --all --fix --to FOLDER FOLDER_OF_IMAGES\n";
inline constexpr std::string_view advice_image_held =
    "trellim: %s is open in another program, which keeps it from being written (a sharing "
    "violation): close it there, an emulator that has it loaded say, then run trellim again; "
    "it is as it was\n";
inline constexpr std::string_view advice_image_changed =
    "trellim: another program wrote to %s while trellim read it; run trellim again once it is "
    "done\n";
inline constexpr std::string_view advice_fix_folder =
    "trellim: trellim --all --fix %s repairs every image in it and in its folders\n";
// The list gives the data boards with different numbers.
inline constexpr std::string_view advice_choose_board =
    "trellim: the list gives this data boards with different numbers (see above): give the one "
    "your cartridge was made on: %s NUMBER\n";
// One chip of a listed cartridge: the file missing, its size, the set's
// program data file, for a .chr to find; the chip and the cartridges, and
// the command, for a number to give; the chip, the game, its board and
// number, what differs, where a number was given.
inline constexpr std::string_view advice_chr_missing =
    "trellim: find %s, the cartridge's %s bytes of character data, and put it beside %s (or, if "
    "the parameter line says there is none, mend it); then run the same command again\n";
inline constexpr std::string_view advice_chip_numbers =
    "trellim: the %s is that of %s; give the number of the board your cartridge was made on: %s "
    "NUMBER\n";
inline constexpr std::string_view advice_chip_given =
    "trellim: its %s is %s's (board %s, map-no %s); %s\n";
// The parameter line beside the lists: the image's name, for --fix.
inline constexpr std::string_view advice_prm_contradicted =
    "trellim: trellim --fix %s gives the image the list's mirroring and battery bits\n";
inline constexpr std::string_view advice_prm_disk_beside_cartridge =
    "trellim: if %s is a cartridge, its parameter file must not have 'D' at position 1\n";
// An image made before, given as a set: the image, the --fix command.
inline constexpr std::string_view advice_image_given_as_set =
    "trellim: %s is an image made before, not a set: %s repairs its header\n";
// --fds with a number, which it does not use.
inline constexpr std::string_view advice_fds_number =
    "trellim: --fds takes no mapper number: %s is not used\n";
// Any one text of advice.
inline constexpr std::string_view advice_line = "trellim: %s\n";

// While a capture lives, what is printed and advised is kept in it instead
// of going out: the run of one set of a collection, whose report the
// collection reads and sums up in a line of its own. Captures do not nest.
class capture {
 public:
  capture();
  ~capture();
  capture(const capture&) = delete;
  capture& operator=(const capture&) = delete;
  std::string report;  // what went to standard output
  std::string advice;  // what went to standard error
};

// `text` with its fields filled in with `values`, in order. A value is
// never read as a format, so a '%' in a name stays as it is.
[[nodiscard]] std::string filled(std::string_view text,
                                 std::initializer_list<std::string_view> values);
// Prints `text` with its fields filled in.
void print(std::string_view text, std::initializer_list<std::string_view> values = {});
inline void print(std::string_view text, std::string_view name) {
  print(text, {name});
}
// Prints the report line of one copied file.
void print_report(std::string_view name, std::int64_t get_len);
// Writes `text`, filled in, on standard error.
void advise(std::string_view text, std::initializer_list<std::string_view> values);
// Writes out every text printed so far. Returns false when any of it could
// not be delivered.
[[nodiscard]] bool deliver();

}  // namespace trellim::messages
