// Where a run's image goes: created in its place, or as a collection's
// plan says (a new file in the plan's folder under a name chosen once the
// image is written, or a scratch file for a dry run), then closed, named
// and put in place once the report is out.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection.h"
#include "disk_mode.h"
#include "messages.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "run_state.h"
#include "transfer.h"

namespace trellim {

namespace {

constexpr int status_succeeded = 0;
constexpr int status_failed = 1;

using platform::open_status;

// The name a collection's image takes, and whether it is already there as
// written, or replaces an earlier image of the same set.
struct chosen_name {
  std::string name;  // cppcheck-suppress unusedStructMember ; read by finish_output
  bool already_there = false;
  bool replaces = false;
};

// ASCII letters in one case: names that file systems which ignore letter
// case take for one.
std::string folded(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

// Whether the file `name` starts as an iNES image does.
bool starts_as_an_image(const std::string& name) {
  opened_input input = open_input(name);
  std::array<char, 4> magic{};
  return input.status == open_status::opened &&
         std::fread(magic.data(), 1, magic.size(), input.file.get()) == magic.size() &&
         std::string_view(magic.data(), magic.size()) == std::string_view("NES\x1A", 4);
}

// The name that a collection's image, written as planned into `planned`'s
// folder, takes: its own name, or the title's where the plan asks for
// titles and the lists give one; then with " (2)", " (3)" ... where the
// collection gave that name to another image already, or another file
// stands there. A file there that holds the very bytes written is the
// image, already there; an iNES image there that holds the same data
// behind another header is an earlier image of the same set, which the
// new one replaces. Nothing else is ever replaced. Returns nothing after
// printing why no name can be had.
std::optional<chosen_name> choose_name(run_state& state, output_file& output,
                                       const std::string& planned) {
  const output_plan& plan = *state.plan;
  const std::string::size_type folder_end = platform::folder_length(planned);
  const std::string folder = planned.substr(0, folder_end);
  const bool fds = folded(planned).ends_with(".fds");
  std::string stem = planned.substr(folder_end);
  std::string ending = stem.substr(std::min(stem.rfind('.'), stem.size()));
  // A set only probably the game keeps its own name.
  if (plan.titles && state.outcome != nullptr && !state.outcome->title.empty() &&
      !state.outcome->probable) {
    ending = fds ? ".fds" : ".nes";
    stem = platform::name_every_system_takes(state.outcome->title, ending);
  }
  stem.resize(stem.size() - ending.size());
  for (unsigned n = 1; n <= platform::temporary_name_attempts; ++n) {
    std::string candidate = folder;
    candidate.append(stem);
    if (n > 1) {
      candidate.append(" (").append(std::to_string(n)).append(")");
    }
    candidate.append(ending);
    const std::string key = folded(candidate);
    if (plan.taken != nullptr && plan.taken->count(key) != 0) {
      continue;
    }
    // A file whose name differs only in letter case is the same name to
    // many file systems: it is the image only where it holds its bytes.
    if (plan.present != nullptr) {
      const auto there = plan.present->find(folded(candidate.substr(folder_end)));
      if (there != plan.present->end() && folder + there->second != candidate) {
        const std::string other = folder + there->second;
        if (output.same_as(other) == true) {
          if (plan.taken != nullptr) {
            plan.taken->insert(key);
          }
          return chosen_name{other, true, false};
        }
        if (state.outcome != nullptr) {
          state.outcome->others.append(state.outcome->others.empty() ? "" : ", ").append(other);
        }
        messages::print(messages::name_kept, other);
        continue;
      }
    }
    std::string target;
    std::optional<platform::file_identity> identity;
    const platform::output_place place = platform::find_output(candidate, target, identity);
    std::optional<chosen_name> chosen;
    if (place == platform::output_place::none) {
      chosen = chosen_name{candidate, false, false};
    } else if (place == platform::output_place::writable) {
      if (output.same_as(candidate) == true) {
        chosen = chosen_name{candidate, true, false};
      } else if (!fds && target == candidate && starts_as_an_image(candidate) &&
                 output.same_as(candidate, nes_header_size) == true) {
        chosen = chosen_name{candidate, false, true};
      }
    }
    if (chosen) {
      if (plan.taken != nullptr) {
        plan.taken->insert(key);
      }
      return chosen;
    }
    if (state.outcome != nullptr) {
      state.outcome->others.append(state.outcome->others.empty() ? "" : ", ").append(candidate);
    }
    messages::print(identity && identity == state.image_identity ? messages::name_is_the_image
                                                                 : messages::name_kept,
                    candidate);
  }
  messages::print(messages::cannot_be_created, planned);
  return std::nullopt;
}

// What became of the run's image, for the collection; the run's status.
int note_result(const run_state& state, set_result result, const std::string& image) {
  if (state.outcome != nullptr) {
    state.outcome->result = result;
    state.outcome->image = image;
  }
  return status_succeeded;
}

}  // namespace

// What the list of disks or block 1 says of a disk set, for the
// collection's line.
void note_disk(const run_state& state, const disk_set_description& description) {
  if (state.outcome == nullptr) {
    return;
  }
  state.outcome->disk = true;
  if (description.known) {
    state.outcome->title = description.known->title;
    state.outcome->board = serial_text(*description.known);
    state.outcome->standing = description.known->bad_dump ? messages::bad_disk : "";
  }
}

std::string planned_name(const run_state& state, const std::string& name) {
  if (state.plan == nullptr || state.plan->folder.empty()) {
    return name;
  }
  return state.plan->folder + name.substr(platform::folder_length(name));
}

bool create_output(const run_state& state, output_file& output, const std::string& name,
                   const std::vector<platform::file_identity>& inputs) {
  const output_plan* const plan = state.plan;
  bool created = false;
  if (plan == nullptr || (state.in_place && !plan->dry_run)) {
    created = output.create_for(name, inputs);
  } else if (plan->dry_run) {
    created = output.create_scratch();
  } else {
    // A new file in the folder the image goes into; which name it takes is
    // chosen once it is written (choose_name).
    created = output.create_new(name);
  }
  if (!created) {
    messages::print(messages::cannot_be_created, name);
  }
  return created;
}

int finish_output(run_state& state, output_file& output, bool written, const std::string& name,
                  std::string_view final_text) {
  std::string final_name = name;
  bool already_there = false;
  bool may_replace = true;
  if (written && state.plan != nullptr && !state.in_place) {
    const std::optional<chosen_name> chosen = choose_name(state, output, name);
    if (!chosen) {
      written = false;
    } else {
      final_name = chosen->name;
      already_there = chosen->already_there;
      may_replace = chosen->replaces;
    }
  }
  // The close writes out what the stream still buffers, and the flush to
  // stable storage can fail as well.
  if (!output.close()) {
    messages::print(messages::write_error);
    written = false;
  }
  if (!written) {
    messages::print(messages::not_created, final_name);
    return status_failed;
  }
  // Every line but the last is out before the image takes its place, so a
  // reader of the report that is gone fails the run while the earlier image
  // still stands.
  if (!messages::deliver()) {
    return status_failed;
  }
  if (already_there) {
    messages::print(messages::already_there, final_name);
    return note_result(state, set_result::already_there, final_name);
  }
  const bool dry_run = state.plan != nullptr && state.plan->dry_run;
  // Without a plan the output goes where create_for found it (through a
  // symbolic link, to the file it ends at).
  if (!dry_run && !output.commit(final_name == name ? std::string() : final_name, may_replace)) {
    messages::print(messages::cannot_be_created, final_name);
    if (platform::output_held_by_another_program()) {
      messages::advise(messages::advice_held_open, {final_name, final_name});
    }
    return status_failed;
  }
  if (dry_run) {
    messages::print(messages::dry_run_end,
                    {final_name, final_text == messages::fixed    ? "fixed"
                                 : final_text == messages::copied ? "copied"
                                                                  : "created"});
  } else {
    messages::print(final_text, final_name);
  }
  return note_result(state,
                     final_text == messages::fixed    ? set_result::fixed
                     : final_text == messages::copied ? set_result::copied
                                                      : set_result::created,
                     final_name);
}

}  // namespace trellim
