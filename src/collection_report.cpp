/*
 * Turns the outcome of each set into text: a line for standard output, a CSV row and the closing
 * totals, and picks the failure message out of a run's report. set_line and csv_row each read one
 * set_said and build on joined, which drops empty parts, so an absent fact leaves no stray
 * separator. No state is kept between calls: the totals live in the caller's collection_counts,
 * which needs one add for each set before summary_line reads it.
 */
#include "collection_report.h"

#include <vector>

namespace trellim {

namespace {

// The separator goes in only once `out` holds something, so {"A", "", "C"} with ", " gives "A, C".
// When every part is empty the result is empty, which details relies on to leave out its brackets.
std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const std::string& part : parts) {
    if (!part.empty()) {
      out.append(out.empty() ? "" : between).append(part);
    }
  }
  return out;
}

// What the lists say, and what the collection adds, in brackets after the
// line's first words; nothing where there is nothing to say.
std::string details(const set_said& said) {
  const run_outcome& outcome = said.outcome;
  // A label is added only together with its value: a bare "board " would not be empty, and joined
  // would keep it.
  const std::string listed =
      joined({outcome.title,
              outcome.board.empty() ? "" : (outcome.disk ? "serial " : "board ") + outcome.board,
              outcome.map_no.empty() ? "" : "map-no " + outcome.map_no},
             ", ");
  std::string others;
  if (!outcome.others.empty()) {
    // The plural is chosen by looking for the ", " between names: "GAL.NES" is another file,
    // "X.NES, X (2).NES" are other files.
    others = outcome.others + (outcome.others.find(", ") == std::string::npos
                                   ? " is another file, left as it is"
                                   : " are other files, left as they are");
  }
  const std::string all = joined({listed, outcome.standing, said.note, others}, "; ");
  return all.empty() ? all : " (" + all + ")";
}

// `text` with each byte sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text) {
  std::string out;
  for (std::string_view::size_type i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Length 0 marks a byte that cannot lead: 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1
    // would start overlong forms, and 0xF5 upwards would pass U+10FFFF.
    const std::string_view::size_type length = lead < 0x80                     ? 1
                                               : (lead >= 0xC2 && lead < 0xE0) ? 2
                                               : (lead >= 0xE0 && lead < 0xF0) ? 3
                                               : (lead >= 0xF0 && lead < 0xF5) ? 4
                                                                               : 0;
    // The bound is tested before any later byte is read, so a sequence cut off by the end of the
    // text is invalid and not read past.
    bool valid = length != 0 && i + length <= text.size();
    for (std::string_view::size_type k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0U) == 0x80U;
    }
    if (valid && length >= 3) {
      // No overlong form, no surrogate, nothing past U+10FFFF.
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0) &&
              !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out.append("\xEF\xBF\xBD");
      // Only one byte is skipped, so the next is tried as a lead again: E2 82 followed by "A"
      // gives two U+FFFD and keeps the A.
      ++i;
    }
  }
  return out;
}

std::string csv_field(std::string_view text) {
  // The repair comes first, so what is searched, quoted and returned is already valid UTF-8; a"b
  // then comes out as "a""b".
  std::string field = valid_utf8(text);
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    return field;
  }
  std::string quoted = "\"";
  for (const char c : field) {
    quoted.append(c == '"' ? "\"\"" : std::string(1, c));
  }
  return quoted + "\"";
}

std::string trimmed(std::string_view line) {
  const std::string_view::size_type first = line.find_first_not_of(" \t\r");
  // A blank line has to leave here, since substr throws when its start is npos.
  if (first == std::string_view::npos) {
    return {};
  }
  const std::string_view::size_type last = line.find_last_not_of(" \t\r");
  return std::string(line.substr(first, last - first + 1));
}

}  // namespace

void collection_counts::add(set_result result) {
  // Each set goes into the total and into one of the three groups, so `sets` stays their sum while
  // add alone changes the fields.
  ++sets;
  switch (result) {
    case set_result::created:
    case set_result::fixed:
    case set_result::copied:
      ++converted;
      break;
    case set_result::already_there:
    case set_result::already_right:
      ++already;
      break;
    case set_result::failed:
      ++failed;
      break;
  }
}

std::string summary_line(const collection_counts& counts, bool images, bool dry_run) {
  const std::string total = std::to_string(counts.sets);
  std::string line = "\n" + total +
                     (images ? (counts.sets == 1 ? " image: " : " images: ")
                             : (counts.sets == 1 ? " set: " : " sets: "));
  line.append(std::to_string(counts.converted))
      .append(images ? " repaired, " : " converted, ")
      .append(std::to_string(counts.already))
      .append(images ? " already right, " : " already there, ")
      .append(std::to_string(counts.failed))
      .append(" failed\n");
  if (dry_run) {
    line.append("A dry run: nothing was written.\n");
  }
  return line;
}

std::string set_line(const set_said& said) {
  const run_outcome& outcome = said.outcome;
  std::string line = said.path + ": ";
  switch (outcome.result) {
    case set_result::created:
      line.append("converted into ").append(outcome.image);
      break;
    case set_result::already_there:
      line.append("already there as ").append(outcome.image);
      break;
    case set_result::fixed:
      // An image repaired in place is the path the line opens with, so it is not named twice.
      line.append(said.in_place ? "fixed" : "fixed into " + outcome.image);
      break;
    case set_result::already_right:
      line.append("already right");
      break;
    case set_result::copied:
      line.append("already right, copied into ").append(outcome.image);
      break;
    case set_result::failed:
      line.append("failed: ").append(said.reason);
      if (!outcome.alone.empty()) {
        line.append("; once you know it, convert it alone: ").append(outcome.alone);
      }
      break;
  }
  // The brackets follow every result, a failure too, where they come after the command if there is
  // one.
  return line + details(said) + "\n";
}

std::string_view result_word(set_result result) {
  switch (result) {
    case set_result::created:
      return "converted";
    case set_result::already_there:
      return "already there";
    case set_result::fixed:
      return "fixed";
    case set_result::already_right:
      return "already right";
    case set_result::copied:
      return "copied";
    case set_result::failed:
      return "failed";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; running off the end
  // without a return would be undefined.
  return "failed";
}

std::string csv_header() {
  // These eight names must keep the order of the fields in csv_row's loop.
  return "set,image,title,board,map-no,standing,result,reason\r\n";
}

std::string csv_row(const set_said& said) {
  const run_outcome& outcome = said.outcome;
  const bool failed = outcome.result == set_result::failed;
  // `said.reason` counts only for a failure, while the notes below go into the reason column
  // whatever the result.
  std::string reason = failed ? said.reason : std::string();
  const std::string notes =
      joined({said.note, outcome.others.empty() ? std::string()
                                                : "other files at the name: " + outcome.others},
             "; ");
  reason = joined({reason, notes}, "; ");
  std::string row;
  bool first = true;
  // The views borrow from `said` and `reason`, which outlive the loop. The empty image is a
  // string_view because a std::string there would make a temporary copy that could be gone before
  // the loop reads it.
  for (const std::string_view field :
       {std::string_view(said.path), std::string_view(failed ? std::string_view() : outcome.image),
        std::string_view(outcome.title), std::string_view(outcome.board),
        std::string_view(outcome.map_no), std::string_view(outcome.standing),
        result_word(outcome.result), std::string_view(reason)}) {
    // A flag marks the first field, not an empty `row`: an empty first field still needs a comma
    // after it.
    row.append(first ? "" : ",").append(csv_field(field));
    first = false;
  }
  return row + "\r\n";
}

std::string ending_message(std::string_view report) {
  std::string found;
  // Goes from top to bottom and overwrites `found`, so the last line to pass the filters wins.
  // Without a final newline `end` is npos: the rest is taken whole and the loop ends.
  for (std::string_view rest = report; !rest.empty();) {
    const std::string_view::size_type end = rest.find('\n');
    const std::string line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The comparisons are made on the trimmed line and heed letter case: "File : " opens the end
    // of a failure, "file : " a file's report line.
    const bool fixed_end =
        line == "<BR>" || (line.starts_with("File : ") && line.ends_with("not created"));
    const bool report_line = line.starts_with("file : ") && line.ends_with(" byte") &&
                             line.find("   get_len : ") != std::string::npos;
    // What the lists say of a dump follows the message it belongs to.
    const bool standing = line.starts_with("standing : ");
    if (!line.empty() && !fixed_end && !report_line && !standing) {
      found = line;
    }
  }
  return found.empty() ? "the report says why" : found;
}

}  // namespace trellim
