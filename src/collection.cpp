#include "collection.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collection_plan.h"
#include "collection_report.h"
#include "file_set.h"
#include "messages.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "run.h"
#include "transfer.h"

namespace trellim {

namespace {

constexpr int status_succeeded = 0;
constexpr int status_failed = 1;

// The sets whose lines wait for one flush of the file systems they were
// written on, where durability is deferred: at most this many, or for at
// most this long, so that the lines keep coming.
constexpr std::size_t held_at_most = 128;
constexpr std::chrono::milliseconds held_for_at_most{1000};

std::string lower(std::string_view text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return folded;
}

// A name without its ending, letter case aside: what ties a set's files.
std::string folded_base(std::string_view name) {
  const std::string_view::size_type dot = name.rfind('.');
  return lower(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
}

// `name` in `folder` ("" for the current folder, whose files are named
// without it).
std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  return last == '/' || last == platform::folder_separator()
             ? folder + name
             : folder + platform::folder_separator() + name;
}

using identity_key = std::pair<std::uint64_t, std::uint64_t>;

identity_key key_of(const platform::file_identity& identity) {
  return {identity.device, identity.index};
}

class collection {
 public:
  explicit collection(const command_line& given)
      : given_(given), top_(given.names.front()), rows_(nullptr, &close_rows) {}

  int run();

 private:
  static void close_rows(std::FILE* rows) {
    if (rows != nullptr) {
      (void)std::fclose(rows);
    }
  }

  // What the sets of the folder in hand share: the names given to their
  // images, the names the images' folder held, the names of its parameter
  // files, and the names of data files with none said already (all folded).
  struct folder_state {
    std::set<std::string> taken;
    std::map<std::string, std::string> present;
    std::set<std::string> with_parameter_file;
    std::set<std::string> said_alone;
  };

  // A folder being walked: its entries, the next one to take, and what
  // its sets share.
  struct open_folder {
    std::string path;
    std::string relative;
    std::vector<platform::folder_entry> entries;
    std::size_t next = 0;
    folder_state here;
  };

  bool prepare();
  std::optional<open_folder> open(const std::string& folder, const std::string& relative);
  static void know(const open_folder& folder);
  void walk(const std::string& top);
  void take_file(const std::string& folder, const std::string& relative,
                 const platform::folder_entry& entry, folder_state& here);
  [[nodiscard]] std::map<std::string, std::string> present_in(
      const std::vector<platform::folder_entry>* entries, const std::string& relative) const;
  std::optional<output_plan> plan_for(const std::string& relative, set_said& said,
                                      folder_state& here);
  void convert(const std::string& path, const std::string& relative, folder_state& here);
  void repair(const std::string& path, const std::string& relative, folder_state& here);
  void fail(const std::string& path, const std::string& reason);
  void say(set_said said);
  void emit_held();
  void emit(const set_said& said);
  void show_progress(const std::string& path);
  void clear_progress();
  bool write_report();
  void advise_at_end() const;

  const command_line& given_;
  std::string top_;
  std::string out_top_;
  std::optional<platform::file_identity> out_identity_;
  std::set<identity_key> folders_seen_;
  std::set<std::pair<identity_key, std::string>> files_seen_;
  collection_counts counts_;
  std::vector<set_said> held_;
  std::chrono::steady_clock::time_point held_since_;
  std::unique_ptr<std::FILE, void (*)(std::FILE*)> rows_;
  bool rows_failed_ = false;
  bool progress_ = false;
  std::size_t progress_width_ = 0;
  bool any_disk_ = false;
  bool stopped_ = false;
  bool output_gone_ = false;
};

// The folder, the output's folder and the report are checked before
// anything is done. Returns false after printing why the run cannot be.
bool collection::prepare() {
  std::vector<platform::folder_entry> entries;
  std::string reason;
  if (!platform::read_folder(top_, entries, reason)) {
    messages::print(messages::folder_cannot_be_read, {top_, reason});
    return false;
  }
  if (given_.to != nullptr) {
    out_top_ = given_.to;
    if (!given_.dry_run && !platform::make_folders(out_top_, reason)) {
      messages::print(messages::to_cannot_be_made, {out_top_, reason});
      return false;
    }
    out_identity_ = platform::identify_name(out_top_);
  }
  if (given_.report != nullptr && !given_.dry_run) {
    std::string target;
    std::optional<platform::file_identity> identity;
    const platform::output_place place = platform::find_output(given_.report, target, identity);
    rows_.reset(platform::open_scratch_file());
    if ((place != platform::output_place::none && place != platform::output_place::writable) ||
        !rows_) {
      messages::print(messages::cannot_be_created, given_.report);
      return false;
    }
  }
  return true;
}

// In the order of their paths: a folder's entries by name, bytes compared,
// a folder's name as if it ended in its separator, as a sorted list of
// whole paths has them.
bool in_path_order(const platform::folder_entry& a, const platform::folder_entry& b) {
  const auto key = [](const platform::folder_entry& entry) {
    return entry.kind == platform::entry_kind::folder ? entry.name + '/' : entry.name;
  };
  return key(a) < key(b);
}

// Opens the folder `folder` (its path below the collection `relative`)
// for the walk: its entries in path order and what its sets will share.
// Nothing where it is not to be walked: reached again, the output's own
// folder, or one that cannot be read (said).
std::optional<collection::open_folder> collection::open(const std::string& folder,
                                                        const std::string& relative) {
  const std::string reading = folder.empty() ? "." : folder;
  if (const std::optional<platform::file_identity> identity = platform::identify_name(reading)) {
    // A folder reached again through a link (a loop among them) is walked
    // once; the output's own folder, inside the collection, not at all.
    if (!folders_seen_.insert(key_of(*identity)).second ||
        (out_identity_ && *identity == *out_identity_ && !relative.empty())) {
      return std::nullopt;
    }
  }
  open_folder opened{folder, relative, {}, 0, {}};
  std::string reason;
  if (!platform::read_folder(reading, opened.entries, reason)) {
    fail(joined(folder, ""), "the folder cannot be read: " + reason);
    return std::nullopt;
  }
  std::sort(opened.entries.begin(), opened.entries.end(), in_path_order);
  opened.here.present = present_in(given_.to == nullptr ? &opened.entries : nullptr, relative);
  for (const platform::folder_entry& entry : opened.entries) {
    if (kind_of_file(entry.name) == collection_file::parameter_file) {
      opened.here.with_parameter_file.insert(folded_base(entry.name));
    }
  }
  return opened;
}

// The names of the folder in hand, for the look-ups of its sets' files.
void collection::know(const open_folder& folder) {
  std::vector<std::string> names;
  names.reserve(folder.entries.size());
  std::transform(folder.entries.begin(), folder.entries.end(), std::back_inserter(names),
                 [](const platform::folder_entry& entry) { return entry.name; });
  platform::know_folder(joined(folder.path, ""), std::move(names));
}

// Every folder from `top` down, depth first, each folder's entries in path
// order. The folders open on the way down are held here, not on the call
// stack, so that no depth of folders can exhaust it.
void collection::walk(const std::string& top) {
  std::vector<open_folder> open_folders;
  if (std::optional<open_folder> opened = open(top, "")) {
    open_folders.push_back(std::move(*opened));
    know(open_folders.back());
  }
  while (!open_folders.empty()) {
    open_folder& folder = open_folders.back();
    stopped_ = stopped_ || platform::interruption() != 0;
    if (stopped_ || folder.next == folder.entries.size()) {
      open_folders.pop_back();
      platform::know_folder({}, {});
      if (!open_folders.empty()) {
        know(open_folders.back());
      }
      continue;
    }
    const platform::folder_entry& entry = folder.entries[folder.next++];
    if (entry.kind == platform::entry_kind::folder) {
      std::optional<open_folder> below =
          open(joined(folder.path, entry.name), joined(folder.relative, entry.name));
      if (below) {
        // `folder` may move as the list grows.
        open_folders.push_back(std::move(*below));
        know(open_folders.back());
      }
    } else if (entry.kind == platform::entry_kind::file) {
      take_file(folder.path, folder.relative, entry, folder.here);
    }
  }
}

// A file of a folder: a set (or, with --fix, an image), or data files that
// no parameter file stands beside, said once for each name they share.
void collection::take_file(const std::string& folder, const std::string& relative,
                           const platform::folder_entry& entry, folder_state& here) {
  const std::string path = joined(folder, entry.name);
  const collection_file kind = kind_of_file(entry.name);
  const bool wanted =
      given_.fix ? kind == collection_file::image : kind == collection_file::parameter_file;
  // A file reached again through a link under the same name is taken once;
  // under another name it is another set, whose files have that name.
  if (wanted && entry.identity &&
      !files_seen_.emplace(key_of(*entry.identity), lower(entry.name)).second) {
    return;
  }
  if (wanted && given_.fix) {
    repair(path, relative, here);
  } else if (wanted) {
    convert(path, relative, here);
  } else if (!given_.fix && kind == collection_file::data_file &&
             !here.with_parameter_file.contains(folded_base(entry.name)) &&
             here.said_alone.insert(folded_base(entry.name)).second) {
    const std::string base = entry.name.substr(0, entry.name.rfind('.'));
    fail(path, messages::filled(messages::collection_no_parameter_file, {base + ".prm"}));
  }
}

// The names in the folder the images of a folder's sets go into, folded:
// its own `entries`, or those of its folder below the output's.
std::map<std::string, std::string> collection::present_in(
    const std::vector<platform::folder_entry>* entries, const std::string& relative) const {
  std::map<std::string, std::string> present;
  std::vector<platform::folder_entry> out_entries;
  if (entries == nullptr) {
    std::string reason;
    if (!platform::read_folder(joined(out_top_, relative), out_entries, reason)) {
      out_entries.clear();
    }
    entries = &out_entries;
  }
  for (const platform::folder_entry& entry : *entries) {
    present.emplace(lower(entry.name), entry.name);
  }
  return present;
}

// Where a set's image goes; nothing after saying why it cannot go there.
std::optional<output_plan> collection::plan_for(const std::string& relative, set_said& said,
                                                folder_state& here) {
  output_plan plan;
  plan.titles = given_.titles;
  plan.dry_run = given_.dry_run;
  plan.copy_when_right = given_.fix && given_.to != nullptr;
  plan.taken = &here.taken;
  plan.present = &here.present;
  if (given_.to != nullptr) {
    const std::string folder = joined(out_top_, relative);
    std::string reason;
    if (!given_.dry_run && !platform::make_folders(folder, reason)) {
      said.reason = "its folder cannot be made: " + reason;
      return std::nullopt;
    }
    plan.folder = joined(folder, "");
  }
  return plan;
}

void collection::convert(const std::string& path, const std::string& relative, folder_state& here) {
  show_progress(path);
  set_said said;
  said.path = path;
  const std::optional<output_plan> plan = plan_for(relative, said, here);
  if (!plan) {
    say(std::move(said));
    return;
  }
  command_line one;
  one.names = {path.c_str()};
  one.nes2 = given_.nes2;
  // What the set is decides the run, as the person would choose it: a disk
  // set its .fds; 8 KiB of program data, which an iNES header cannot count,
  // written twice; any other cartridge set with the lists' number.
  const file_set_names names(path);
  bool disk = false;
  if (opened_input prm = open_input(names.prm); prm.status == platform::open_status::opened) {
    disk = read_prm_line(prm.file.get()).disk_mode();
  }
  if (disk) {
    one.fds = true;
    any_disk_ = true;
  } else {
    one.map_no = "auto";
    opened_input prg = open_input(names.prg);
    if (!given_.nes2 && prg.status == platform::open_status::opened &&
        measure_file(prg.file.get()) == repeated_prg_size) {
      one.repeat_prg = true;
      said.note = messages::collection_prg_repeated;
    }
  }
  {
    messages::capture captured;
    if (trellim::run(one, &*plan, &said.outcome) != status_succeeded) {
      said.outcome.result = set_result::failed;
      said.reason = ending_message(captured.report);
    }
  }
  if (said.outcome.result != set_result::created &&
      said.outcome.result != set_result::already_there) {
    said.note.clear();
  }
  say(std::move(said));
}

void collection::repair(const std::string& path, const std::string& relative, folder_state& here) {
  show_progress(path);
  set_said said;
  said.path = path;
  said.in_place = given_.to == nullptr;
  const std::optional<output_plan> plan = plan_for(relative, said, here);
  if (!plan) {
    say(std::move(said));
    return;
  }
  command_line one;
  one.fix = true;
  one.nes2 = given_.nes2;
  one.dry_run = given_.dry_run;
  one.names = {path.c_str()};
  {
    messages::capture captured;
    if (run_one_image(one, path.c_str(), &*plan, &said.outcome) != status_succeeded) {
      said.outcome.result = set_result::failed;
      said.reason = ending_message(captured.report);
    }
  }
  any_disk_ = any_disk_ || said.outcome.disk;
  say(std::move(said));
}

void collection::fail(const std::string& path, const std::string& reason) {
  set_said said;
  said.path = path;
  said.reason = reason;
  say(std::move(said));
}

// A set's line goes out once its image is durable: where durability is
// deferred, with the others of its batch.
void collection::say(set_said said) {
  if (!platform::durability_deferred() || given_.dry_run) {
    emit(said);
    return;
  }
  if (held_.empty()) {
    held_since_ = std::chrono::steady_clock::now();
  }
  held_.push_back(std::move(said));
  if (held_.size() >= held_at_most ||
      std::chrono::steady_clock::now() - held_since_ >= held_for_at_most) {
    emit_held();
  }
}

void collection::emit_held() {
  if (held_.empty()) {
    return;
  }
  const bool durable = platform::make_outputs_durable();
  for (set_said& said : held_) {
    if (!durable &&
        (said.outcome.result == set_result::created || said.outcome.result == set_result::fixed ||
         said.outcome.result == set_result::copied)) {
      said.outcome.result = set_result::failed;
      said.reason = messages::collection_not_durable;
    }
    emit(said);
  }
  held_.clear();
}

void collection::emit(const set_said& said) {
  clear_progress();
  counts_.add(said.outcome.result);
  messages::print(set_line(said));
  if (!messages::deliver()) {
    // Nobody reads the lines any more: the rest is not done unsaid.
    output_gone_ = true;
    stopped_ = true;
  }
  if (rows_) {
    const std::string row = csv_row(said);
    rows_failed_ =
        rows_failed_ || std::fwrite(row.data(), 1, row.size(), rows_.get()) != row.size();
  }
}

// On a terminal, standard error shows how far the run is, redrawn in place.
void collection::show_progress(const std::string& path) {
  if (!progress_) {
    return;
  }
  std::string line = "trellim: " + std::to_string(counts_.sets + held_.size()) + " done; " + path;
  const std::size_t width = line.size();
  line.append(progress_width_ > width ? progress_width_ - width : 0, ' ');
  progress_width_ = width;
  line.insert(line.begin(), '\r');
  platform::write_standard_error(line);
}

void collection::clear_progress() {
  if (progress_ && progress_width_ != 0) {
    std::string blank(progress_width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    platform::write_standard_error(blank);
    progress_width_ = 0;
  }
}

// The report: its header row and every row, into its file whole.
bool collection::write_report() {
  if (!rows_) {
    return true;
  }
  const std::string name = given_.report;
  output_file output;
  std::string header = csv_header();
  bool written =
      !rows_failed_ && std::fflush(rows_.get()) == 0 && std::fseek(rows_.get(), 0, SEEK_SET) == 0;
  if (!written || !output.create_for(name, {})) {
    messages::print(messages::cannot_be_created, name);
    return false;
  }
  written = std::fwrite(header.data(), 1, header.size(), output.stream()) == header.size();
  static std::array<unsigned char, 65536> buffer;
  for (std::size_t got = 0;
       written && (got = std::fread(buffer.data(), 1, buffer.size(), rows_.get())) > 0;) {
    written = std::fwrite(buffer.data(), 1, got, output.stream()) == got;
  }
  written = written && std::ferror(rows_.get()) == 0;
  if (!output.close() || !written || !output.commit()) {
    messages::print(messages::cannot_be_created, name);
    return false;
  }
  return true;
}

void collection::advise_at_end() const {
  if (counts_.failed != 0) {
    messages::advise(messages::advice_collection_failed, {});
  }
  if (any_disk_ && counts_.converted + counts_.already != 0) {
    messages::advise(messages::advice_bios, {});
  }
}

int collection::run() {
  if (!prepare()) {
    return status_failed;
  }
  progress_ = platform::error_stream_is_terminal();
  platform::note_interruptions();
  platform::defer_durability(true);
  std::string top = top_;
  // The current folder's sets are named as a single run names them there.
  if (top == "." || top == "./") {
    top.clear();
  }
  walk(top);
  emit_held();
  clear_progress();
  platform::defer_durability(false);
  const int interruption = platform::interruption();
  if (output_gone_) {
    return status_failed;
  }
  messages::print(summary_line(counts_, given_.fix, given_.dry_run));
  if (interruption != 0) {
    messages::print(messages::collection_interrupted);
  }
  const bool reported = write_report();
  advise_at_end();
  if (interruption != 0) {
    (void)messages::deliver();
    platform::end_as_interrupted(interruption);
  }
  return counts_.failed == 0 && reported ? status_succeeded : status_failed;
}

}  // namespace

collection_file kind_of_file(std::string_view name) {
  const std::string folded = lower(name);
  const auto ends = [&folded](std::string_view ending) {
    return folded.size() > ending.size() && folded.ends_with(ending);
  };
  if (ends(".prm")) {
    return collection_file::parameter_file;
  }
  if (ends(".prg") || ends(".chr") || ends(".dka") || ends(".dkb") || ends(".dkc") ||
      ends(".dkd")) {
    return collection_file::data_file;
  }
  return ends(".nes") ? collection_file::image : collection_file::other;
}

int run_collection(const command_line& given) {
  collection walked(given);
  return walked.run();
}

}  // namespace trellim
