// What a collection (trellim --all) asks of the run of one of its sets or
// images, and what that run tells it back beside its report: where the
// image goes and under which name, and what became of it.
#pragma once

#include <map>
#include <set>
#include <string>

namespace trellim {

struct output_plan {
  // The folder the image goes into, with its separator at the end; empty
  // for the folder a single run writes into.
  std::string folder;
  // The image named by the title the lists give, where they give one.
  bool titles = false;
  // Everything done as the real run does it, but the image written into a
  // scratch file that is never committed.
  bool dry_run = false;
  // --fix into another folder: an image already right is copied there.
  bool copy_when_right = false;
  // The names given to the images of the collection so far, folded as
  // file systems that ignore letter case fold them, so that no two images
  // get one name.
  std::set<std::string>* taken = nullptr;
  // The names in the image's folder when the collection came to it, folded
  // as `taken` is, each with the name as it stands: a file whose name
  // differs from the image's only in letter case is one of these.
  const std::map<std::string, std::string>* present = nullptr;
};

enum class set_result { failed, created, already_there, fixed, already_right, copied };

struct run_outcome {
  set_result result = set_result::failed;
  // The image's name, as written (or as a dry run would write it).
  std::string image;
  // What the lists say: the cartridge's or disk's title or the dump's name,
  // the board (or a disk's serial), the number and the list's standing.
  std::string title;
  std::string board;  // for a disk, its serial
  bool disk = false;
  // Named by one chip only: the title is the game's the data probably is.
  bool probable = false;
  std::string map_no;
  std::string standing;
  // The command that converts the set alone once its number is known, as
  // the shell takes it; empty where the number is not what failed.
  std::string alone;
  // Why the image has another name than planned: the files that stood at
  // the names before it.
  std::string others;
};

}  // namespace trellim
