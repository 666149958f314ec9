// What a collection (trellim --all, or --fix of several images) says of
// its sets: one line each on standard output, a row each in the CSV report,
// and the summary at the end. Nothing here does I/O.
#pragma once

#include <string>
#include <string_view>

#include "collection_plan.h"

namespace trellim {

// How many sets (or images) came to what.
struct collection_counts {
  unsigned long sets = 0;
  unsigned long converted = 0;  // written: converted, fixed or copied
  unsigned long already = 0;    // already there, or already right
  unsigned long failed = 0;
  void add(set_result result);
};

// The line at the end: "29 sets: 20 converted, 3 already there, 6 failed",
// for images "3 images: 2 repaired, 1 already right, 0 failed"; a dry run
// says that nothing was written.
[[nodiscard]] std::string summary_line(const collection_counts& counts, bool images, bool dry_run);

// What one set (or image) came to, as its line and row say it.
struct set_said {
  std::string path;       // the set's parameter file, the image, or a folder
  run_outcome outcome;    // what the run told
  std::string reason;     // why it failed: the message its run ended with
  std::string note;       // what the collection adds ("8 KiB ... written twice")
  bool in_place = false;  // an image repaired where it stands
};

// The line on standard output: "games/SMB3.PRM: converted into
// games/SMB3.NES (Super Mario Bros. 3 (Japan), board NES-TSROM, map-no 4)",
// "games/X.PRM: failed: ...".
[[nodiscard]] std::string set_line(const set_said& said);

// The CSV report (RFC 4180: CR LF between records, a field quoted where it
// holds a comma, a quote or a line end, a quote doubled), UTF-8 with every
// byte sequence that is not replaced by U+FFFD: the header row, and one
// row for a set.
[[nodiscard]] std::string csv_header();
[[nodiscard]] std::string csv_row(const set_said& said);

// The word the report's result column gives `result`.
[[nodiscard]] std::string_view result_word(set_result result);

// The message that a run's `report` ended with: its last line that is not
// the fixed end of a failure ("<BR>", "File : NAME  not created"), a file's
// report line ("file : NAME   get_len : N byte") or blank; "the report says
// why" when there is none.
[[nodiscard]] std::string ending_message(std::string_view report);

}  // namespace trellim
