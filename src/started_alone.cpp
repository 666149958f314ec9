/*
 * Turns the paths dropped on the program into command lines and runs them one after another in
 * this process. Paths are first sorted into folders, images and sets, with repeats removed; each
 * resulting argument list then goes through the ordinary command line parser and run(). A failed
 * run does not stop the later ones.
 */
#include "started_alone.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "collection_plan.h"
#include "collection_report.h"
#include "command_line.h"
#include "file_set.h"
#include "messages.h"
#include "platform.h"
#include "run.h"

namespace trellim {

namespace {

std::string lower(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return folded;
}

// Only `name` is folded, so `ending` must be given in lower case. The strict size test keeps a
// bare ".prm" from matching with nothing before it.
bool ends_with(std::string_view name, std::string_view ending) {
  return name.size() > ending.size() && lower(name.substr(name.size() - ending.size())) == ending;
}

}  // namespace

std::vector<std::vector<std::string>> dropped_runs(
    const std::vector<std::string>& dropped,
    const std::function<bool(const std::string&)>& is_folder) {
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> done;  // sets, images and folders taken, letter case aside
  for (const std::string& file : dropped) {
    std::vector<std::string> args;
    std::string key;
    const bool disk_file = ends_with(file, ".dka") || ends_with(file, ".dkb") ||
                           ends_with(file, ".dkc") || ends_with(file, ".dkd");
    // Asked before the endings, so that a folder named game.prm is taken as a folder.
    if (is_folder(file)) {
      args = {"--all", file};
      key = lower(file);
    } else if (ends_with(file, ".nes")) {
      args = {"--fix", file};
      key = lower(file);
    } else if (ends_with(file, ".prm")) {
      // The key drops the ending, so game.prm and GAME.PRG share one; whichever was dropped first
      // decides the arguments. An image's key keeps its ending, so game.nes still runs beside the
      // set game.
      key = lower(cut_prm_ending(file));
      args = {file, "auto"};
    } else if (const std::optional<std::string> set = cut_data_ending(file)) {
      key = lower(*set);
      args = disk_file ? std::vector<std::string>{"--fds", *set}
                       : std::vector<std::string>{*set, "auto"};
    } else {
      continue;
    }
    if (std::find(done.begin(), done.end(), key) == done.end()) {
      done.push_back(key);
      runs.push_back(args);
    }
  }
  return runs;
}

int run_started_alone(int argc, const char* const* argv) {
  // Skips the program's name; the min keeps the range valid when argc is 0.
  const std::vector<std::string> dropped(argv + std::min(argc, 1), argv + argc);
  const std::vector<std::vector<std::string>> runs =
      dropped_runs(dropped, [](const std::string& name) {
        std::vector<platform::folder_entry> entries;
        std::string reason;
        return platform::read_folder(name, entries, reason);
      });
  if (runs.empty()) {
    messages::print(started_alone_help);
    return 1;
  }
  int status = 0;
  collection_counts counts;
  for (const std::vector<std::string>& args : runs) {
    std::vector<const char*> command = {"trellim"};
    // The pointers refer to strings owned by `runs`, which outlives the call; the lambda takes a
    // reference because c_str() of a copy would dangle.
    std::transform(args.begin(), args.end(), std::back_inserter(command),
                   [](const std::string& arg) { return arg.c_str(); });
    command.push_back(nullptr);
    command_form form = command_form::set;
    // The closing null is not part of the count, as with main's argc.
    const std::optional<command_line> given =
        parse_command_line(static_cast<int>(command.size() - 1), command.data(), form);
    run_outcome outcome;
    const int run_status = given ? run(*given, nullptr, &outcome) : 1;
    status = std::max(status, run_status);
    // A folder's run ends with its own summary.
    if (!given || !given->all) {
      // The outcome's result is used only after exit status 0; a command line that did not parse
      // counts as failed.
      counts.add(run_status == 0 ? outcome.result : set_result::failed);
    }
  }
  if (counts.sets > 1) {
    messages::print(summary_line(counts, false, false));
  }
  return status;
}

}  // namespace trellim
