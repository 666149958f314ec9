// trellim started with a console of its own, by a double-click in Explorer
// or with files dropped on it: a person who never typed a command, and
// whose window closes when the program ends. Which runs that makes, and
// what to say when there is nothing to convert. Nothing here does I/O; the
// platform says whether the console is the program's own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trellim {

// The runs for the files and folders dropped (the program's arguments after
// its name), each as the arguments of a command line without the program's
// name: for a folder (as `is_folder` says), `--all FOLDER`; for a set's
// parameter or data file, `SET auto`, for a disk file `--fds SET`, for an
// image (.nes) `--fix IMAGE`; each set, image or folder once, in the order
// dropped. Files of no set make none.
[[nodiscard]] std::vector<std::vector<std::string>> dropped_runs(
    const std::vector<std::string>& dropped,
    const std::function<bool(const std::string&)>& is_folder);

// Runs what `argv` (the program's own arguments, after its name) asks of a
// program started alone: each of dropped_runs(), as trellim run() runs a
// command line, then, after more than one set or image, the summary a
// collection ends with; or, where there is nothing to run,
// started_alone_help. Returns the worst exit status.
[[nodiscard]] int run_started_alone(int argc, const char* const* argv);

// What the window says when nothing was dropped, or nothing that converts.
inline constexpr std::string_view started_alone_help =
    "trellim converts an NES game kept as a Pasofami file set (game.prm with\n"
    "game.prg and game.chr, or with game.dka to game.dkd) into one image that\n"
    "emulators load.\n"
    "\n"
    "Drop a set's files (or only its .prm) on trellim.exe: it converts the set\n"
    "with the number its lists give, into game.NES, or a disk set into\n"
    "game.fds, beside the set. Drop an image made before (.nes) to repair its\n"
    "header. Drop a folder to convert every set in it and in its folders.\n"
    "\n"
    "Or open Command Prompt in the set's folder and type, for example:\n"
    "  trellim game auto\n"
    "trellim --help tells more. The page trellim.html does the same in a\n"
    "browser.\n";

}  // namespace trellim
