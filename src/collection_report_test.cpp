/*
 * Checks the text functions by comparing their whole output, spaces and line ends included, with
 * literals. said_of fills the path, result and image, and each case sets only the further fields
 * it is about, leaving the rest at their defaults. The tests share no state, so their order does
 * not matter.
 */
#include "collection_report.h"

#include <gtest/gtest.h>

#include <string>

namespace trellim {
namespace {

// `image` defaults to empty for results whose line names no image, such as a failure.
set_said said_of(const char* path, set_result result, const char* image = "") {
  set_said said;
  said.path = path;
  said.outcome.result = result;
  said.outcome.image = image;
  return said;
}

// Each kind of line a collection prints for a set, with what the lists
// say, what the collection adds and the command that converts it alone.
TEST(collection_report, a_line_for_each_result) {
  set_said smb3 = said_of("games/SMB3.PRM", set_result::created, "games/SMB3.NES");
  smb3.outcome.title = std::string("Super Mario Bros. 3 (Japan)");
  smb3.outcome.board = std::string("HVC-TSROM");
  smb3.outcome.map_no = std::string("4");
  // Both a note and another file, to fix their order inside the brackets: the note first, then the
  // file, with "; " between.
  set_said twice = said_of("GAL.PRM", set_result::created, "GAL (2).NES");
  twice.note = std::string("8 KiB written twice");
  twice.outcome.others = std::string("GAL.NES");
  // Two names in `others`, so the plural wording is expected, where GAL.NES above gets the
  // singular.
  set_said others = said_of("X.PRM", set_result::already_there, "X (3).NES");
  others.outcome.others = std::string("X.NES, X (2).NES");
  set_said unknown = said_of("U.PRM", set_result::failed);
  unknown.reason = std::string("map-no:auto not in the list of known cartridges");
  unknown.outcome.alone = std::string("trellim U.PRM NUMBER");
  set_said disk = said_of("d/DISK.PRM", set_result::created, "d/DISK.fds");
  // This flag alone turns the label before `board` from "board" into "serial".
  disk.outcome.disk = true;
  disk.outcome.title = std::string("Zelda no Densetsu (Japan)");
  disk.outcome.board = std::string("FMC-ZEL");
  set_said fixed = said_of("a.nes", set_result::fixed, "a.nes");
  // Without this the line would read "fixed into a.nes", as the b.nes row below does with its own
  // image.
  fixed.in_place = true;
  struct row {
    set_said said;
    const char* expected;
  };
  const row rows[] = {
      {smb3,
       "games/SMB3.PRM: converted into games/SMB3.NES (Super Mario Bros. 3 (Japan), board "
       "HVC-TSROM, map-no 4)\n"},
      {twice,
       "GAL.PRM: converted into GAL (2).NES (8 KiB written twice; GAL.NES is another file, left "
       "as it is)\n"},
      {others,
       "X.PRM: already there as X (3).NES (X.NES, X (2).NES are other files, left as they "
       "are)\n"},
      {unknown,
       "U.PRM: failed: map-no:auto not in the list of known cartridges; once you know it, "
       "convert it alone: trellim U.PRM NUMBER\n"},
      {disk, "d/DISK.PRM: converted into d/DISK.fds (Zelda no Densetsu (Japan), serial FMC-ZEL)\n"},
      {fixed, "a.nes: fixed\n"},
      {said_of("b.nes", set_result::fixed, "out/b.nes"), "b.nes: fixed into out/b.nes\n"},
      {said_of("c.nes", set_result::already_right, "c.nes"), "c.nes: already right\n"},
      {said_of("d.nes", set_result::copied, "out/d.nes"),
       "d.nes: already right, copied into out/d.nes\n"},
  };
  for (const row& r : rows) {
    // The loop goes on after a mismatch, and the trace tells which row it was.
    SCOPED_TRACE(r.expected);
    EXPECT_EQ(set_line(r.said), r.expected);
  }
}

// RFC 4180: a field with a comma, a quote or a line end is quoted, a quote
// doubled, records end in CR LF; bytes that are not UTF-8 become U+FFFD;
// a failed set has no image, and its reason says what stood in the way.
TEST(collection_report, csv_rows) {
  EXPECT_EQ(csv_header(), "set,image,title,board,map-no,standing,result,reason\r\n");
  // The path holds both a comma and quotes, so it is quoted as a whole and each inner quote
  // doubled. The reason is empty, so the expected row ends in a comma before CR LF.
  set_said known = said_of("a,b/\"q\".PRM", set_result::created, "a,b/T (J, rev. A).nes");
  known.outcome.title = std::string("T (J, rev. A)");
  known.outcome.board = std::string("NES-NROM-256");
  known.outcome.map_no = std::string("0");
  known.outcome.standing = std::string("an overdump");
  EXPECT_EQ(csv_row(known),
            "\"a,b/\"\"q\"\".PRM\",\"a,b/T (J, rev. A).nes\",\"T (J, rev. A)\",NES-NROM-256,0,an "
            "overdump,converted,\r\n");
  // An image is given on purpose, to show that a failed row leaves its column empty. The line feed
  // stays as it is inside the quotes, while the byte FF, which can never lead a sequence, becomes
  // EF BF BD.
  set_said failed = said_of("line\nbreak\xff.PRM", set_result::failed, "line.NES");
  failed.reason = std::string("file:x.prg is empty");
  EXPECT_EQ(csv_row(failed), "\"line\nbreak\xef\xbf\xbd.PRM\",,,,,,failed,file:x.prg is empty\r\n");
  // A success with another file at the name: the reason column is filled although nothing failed.
  set_said beside = said_of("G.PRM", set_result::already_there, "G (2).NES");
  beside.outcome.others = std::string("G.NES");
  EXPECT_EQ(csv_row(beside),
            "G.PRM,G (2).NES,,,,,already there,other files at the name: G.NES\r\n");
}

TEST(collection_report, the_summary) {
  collection_counts counts;
  // One result from each group and a second created, so that the three counts cannot all be equal:
  // 2, 1 and 1 make 4.
  for (const set_result result :
       {set_result::created, set_result::already_there, set_result::failed, set_result::created}) {
    counts.add(result);
  }
  EXPECT_EQ(summary_line(counts, false, false),
            "\n4 sets: 2 converted, 1 already there, 1 failed\n");
  // The same counts again: `images` changes the words but not the numbers, and the dry run adds
  // its own line.
  EXPECT_EQ(summary_line(counts, true, true),
            "\n4 images: 2 repaired, 1 already right, 1 failed\nA dry run: nothing was written.\n");
  // A total of one takes the singular "image", and groups with nothing in them are still printed
  // as 0.
  collection_counts one;
  one.add(set_result::fixed);
  EXPECT_EQ(summary_line(one, true, false), "\n1 image: 1 repaired, 0 already right, 0 failed\n");
}

// The message a failed run ended with, past the lines that end every
// failure and the lines of the list's standing.
TEST(collection_report, the_message_a_run_ended_with) {
  struct row {
    const char* report;
    const char* expected;
  };
  // The lines end in spaces, so these rows need the trimming too. In the third, the "not created"
  // line and the standing are both passed over, which leaves the map-no line; the empty report
  // gives the fallback text.
  const row rows[] = {
      {"\nZelvony v1.1b \n\nfile : g.prg   get_len : 16 byte \nmap-no:auto not in the list of "
       "known cartridges \n\nFile : g.NES  not created  \n",
       "map-no:auto not in the list of known cartridges"},
      {"\nZelvony v1.1b \n\nfile:g.prg is empty \n\n <BR> \n\n", "file:g.prg is empty"},
      {"map-no:auto X (board Y) has no mapper number in the list \nstanding : an overdump \n\nFile "
       ": g.NES  not created  \n",
       "map-no:auto X (board Y) has no mapper number in the list"},
      {"file : g.prg   get_len : 16 byte \nWrite Error \n\nFile : g.NES  not created  \n",
       "Write Error"},
      {"", "the report says why"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    // `expected` is a plain pointer, but ending_message returns a std::string, so the contents are
    // compared and not the addresses.
    EXPECT_EQ(ending_message(r.report), r.expected);
  }
}

}  // namespace
}  // namespace trellim
