// Everything that differs between POSIX and Windows. The rest of the converter
// sees only these functions; one of platform_posix.cpp and platform_windows.cpp
// is compiled, chosen by the build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trellim::platform {

// What became of an attempt to open an input.
enum class open_status {
  opened,
  // No file of that name (or a folder of that name, which no platform reads
  // as a file).
  not_found,
  // Something of that name is there but cannot be read as a file: no
  // permission, an I/O error, or not a regular file (a named pipe, a device,
  // a socket).
  cannot_be_read,
};

// Opens the regular file `name` for reading bytes and sets `stream`, which is
// null unless the result is `opened`. Never waits: a named pipe or a device
// is refused, not opened for reading. On POSIX, a name that leads to no file
// (nothing there, a folder, a symbolic link to nothing) is looked for again
// among the other entries of its folder without regard to ASCII letter case,
// and the one entry that matches is opened; none or several matches leave
// the name not found. Windows file systems do that matching themselves.
//
// Names of any length work here and in every function below that takes one:
// on POSIX a name longer than the system takes in one call is reached one
// folder at a time.
[[nodiscard]] open_status open_for_reading(const char* name, std::FILE*& stream);

// What became of an attempt to open an existing file to write it in place.
enum class update_status {
  opened,
  not_found,       // nothing there, or a folder
  read_only,       // the file may not be written (its permissions, its attribute)
  read_only_disk,  // the file system is mounted read-only, or the disk protected
  held,            // another program holds it open and lets no one write it (Windows)
  not_a_file,      // a device, a named pipe or a socket
  cannot_be_written,
};

// Opens the regular file `name` (through symbolic links) for reading and
// writing in place, without creating it, and sets `stream` ("r+b"), which
// is null unless the result is `opened`. The file keeps everything it is:
// its links, owner, permissions and other attributes.
[[nodiscard]] update_status open_for_update(const std::string& name, std::FILE*& stream);

// Writes out what `stream` buffers and flushes the file to stable storage;
// the stream stays open. Returns false when either fails.
[[nodiscard]] bool flush_to_disk(std::FILE* stream);

// Returns the size of the open stream in bytes, measured with 64-bit
// positions by seeking to the end and back to the start, or nothing when a
// seek or the position query fails.
[[nodiscard]] std::optional<std::int64_t> stream_size(std::FILE* stream);

// Which file a stream or a name leads to: two with the same identity are
// the same file, whatever names lead to them (the device and inode on POSIX,
// the volume and file index on Windows).
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const file_identity&, const file_identity&) = default;
};

// The identity of the file an open stream reads or writes; nothing when the
// system cannot tell it.
[[nodiscard]] std::optional<file_identity> identify(std::FILE* stream);

// What stands at the output's name, as writing the file in place would find
// it.
enum class output_place {
  none,          // nothing: the output is a new file
  writable,      // a regular file that the process may write
  not_writable,  // a regular file that the process may not write (POSIX
                 // permissions, or the read-only attribute on Windows), or a
                 // name that cannot be followed (a loop of symbolic links)
  folder,
  not_a_file,  // a device, a named pipe or a socket: never replaced
};

// Follows `name` through symbolic links to the file that writing it in place
// would write, sets `target` to that file's name and says what is there; when
// a file is there, sets `identity` to its identity. On Windows `target` is
// `name`.
[[nodiscard]] output_place find_output(const std::string& name, std::string& target,
                                       std::optional<file_identity>& identity);

// The names of the entries of the folder that `name` is in (its folder
// part, the current folder when it has none), in no particular order,
// without "." and ".."; empty when the folder cannot be read. For advice
// only: nothing the run decides rests on it.
[[nodiscard]] std::vector<std::string> folder_entries(const std::string& name);

// Length of the folder part of `name`, its last separator included; 0 when
// the name has no folder part.
[[nodiscard]] std::string::size_type folder_length(const std::string& name);

// The number of this process, to tell its temporary files from others'.
[[nodiscard]] unsigned long process_id();

// The name of the temporary file that this process tries at `attempt` (0,
// 1, ...) in a folder: ".trellim-PID-N.tmp". A name that is taken is passed
// over, never opened or reused.
[[nodiscard]] inline std::string temporary_name(unsigned attempt) {
  return ".trellim-" + std::to_string(process_id()) + "-" + std::to_string(attempt) + ".tmp";
}
inline constexpr unsigned temporary_name_attempts = 100;

// The output while it is written: one at a time, from create_output() to
// commit_output() or discard_output().
//
// create_output() makes a new file in the folder of `target` and opens it
// for writing bytes; it takes `target`'s place only at commit_output(). On
// Linux the file has no name until then (O_TMPFILE), so nothing of it is left
// behind by a run that is killed or a machine that stops. Elsewhere, and on a
// file system that refuses unnamed files, it is a new file named with
// temporary_name(), created exclusively. With `keep_attributes`, the new file
// takes the permission bits, owner and group of the existing `target` as far
// as the process may set them; else it gets what any new file gets. Returns
// nullptr when no file can be made there.
//
// While a named temporary file exists, it is guarded: a signal that would
// end the process (Ctrl-C, Ctrl-Break or a closed console on Windows)
// removes it first and then ends the process as it would have.
[[nodiscard]] std::FILE* create_output(const std::string& target, bool keep_attributes);

// The new file is opened for reading as well as writing, so that what was
// written can be read back through the same stream before it is closed.

// Writes out what `stream` still buffers, flushes the file to stable storage
// (unless durability is deferred, see defer_durability) and closes the
// stream. Returns false when any of these fails. The file stays pending.
[[nodiscard]] bool close_output(std::FILE* stream);

// Moves the closed output onto its target, replacing a file of that name in
// one step (or, without `may_replace`, failing where any file has that name
// by then), and makes the move itself durable. Returns false when the move
// fails; the output is then still pending.
[[nodiscard]] bool commit_output(bool may_replace = true);

// Gives the pending output another target: `target`, a name in the same
// folder as the target it was created for.
void retarget_output(const std::string& target);

// With `deferred`, an output that takes a name where no file stood is not
// flushed to stable storage at its close and commit: the caller makes
// every such output durable at once with make_outputs_durable() before it
// says that any of them is written. An output that replaces a file is
// still flushed before the move, so that no earlier file is ever lost to
// a power cut. Where the system has no cheaper way than a flush per file
// (only Linux has one), deferring changes nothing.
void defer_durability(bool deferred);
[[nodiscard]] bool durability_deferred();
// Flushes every file system that a deferred output was committed on since
// the last call. Returns false when a flush fails.
[[nodiscard]] bool make_outputs_durable();

// A file of the caller's own, read and written as bytes, that no other
// program sees and that is gone once it is closed or the process ends; in
// the system's folder for temporary files. Null when none can be made.
[[nodiscard]] std::FILE* open_scratch_file();

// ---------------------------------------------------------------------------
// Collections (trellim --all): a folder walked, names every system takes,
// folders made, an interruption noted rather than obeyed at once.

// The separator the platform's own commands put between folders.
[[nodiscard]] char folder_separator();

enum class entry_kind { file, folder, other };
struct folder_entry {
  std::string name;
  entry_kind kind = entry_kind::other;  // what a symbolic link leads to
  std::optional<file_identity> identity;
};

// The entries of the folder `name`, without "." and "..", each with what it
// is (symbolic links followed; a link to nothing is `other`). Returns false
// with `reason` set ("permission denied") when the folder cannot be read.
[[nodiscard]] bool read_folder(const std::string& name, std::vector<folder_entry>& entries,
                               std::string& reason);

// While a collection takes the files of one folder, the names that folder
// held when it was read, so that finding an input in another letter case
// (open_for_reading) looks among them instead of reading the folder again
// for every file: `folder` as a name's folder part is written (empty for
// the current folder). An empty `entries` forgets them. Windows file
// systems match letter case themselves, and there it does nothing.
void know_folder(const std::string& folder, std::vector<std::string> entries);

// The identity of what `name` leads to, links followed; nothing when there
// is nothing there.
[[nodiscard]] std::optional<file_identity> identify_name(const std::string& name);

// Makes the folder `name` and each folder on its way that is missing.
// Returns false with `reason` set when one cannot be made.
[[nodiscard]] bool make_folders(const std::string& name, std::string& reason);

// `name` made into a file name that every system takes as it is and keeps
// apart from every other: no character Windows refuses in a name, no
// control character, no trailing dot or blank, not a device name (CON, NUL,
// COM1 ...) with or without an ending, and at most 200 bytes of UTF-8,
// `ending` (".nes") kept. Characters that have a plain stand-in get it
// (": " becomes " - ", "/" becomes "-"); the rest are left out.
[[nodiscard]] std::string name_every_system_takes(std::string_view name, std::string_view ending);

// From here on, an interruption (Ctrl-C, SIGTERM or SIGHUP; on Windows
// Ctrl-C and Ctrl-Break) does not end the process: it is noted, and
// interruption() says that one came, so that the caller can finish what it
// has in hand. A second interruption ends the process at once.
void note_interruptions();
// The interruption noted (a signal number on POSIX), 0 when none came.
[[nodiscard]] int interruption();
// Ends the process as `interruption` would have ended it, so that its
// caller sees the status an interrupted program gives.
[[noreturn]] void end_as_interrupted(int interruption);

// Whether standard error shows on a terminal, where a line can be drawn
// again in place.
[[nodiscard]] bool error_stream_is_terminal();

// Closes `open_stream`, the output's stream if it is still open (else null),
// and removes the pending output, whatever it has become.
void discard_output(std::FILE* open_stream);

// Whether the last commit_output() that failed did so because another
// program has the earlier file open and will not let it be replaced (a
// sharing violation, on Windows); never on POSIX, where an open file is
// replaced all the same.
[[nodiscard]] bool output_held_by_another_program();

// `word` as the platform's usual shell takes it in a command the advice
// prints: POSIX sh's rules, or cmd.exe's on Windows (shell_words.h).
[[nodiscard]] std::string shell_word(std::string_view word);

// The platform's own switch for help ("/?" on Windows), beside --help and
// -h; empty where there is none.
[[nodiscard]] std::string_view help_switch();

// Whether the process has a console window of its own that closes when it
// ends: a double-click in Explorer, or files dropped on the program (on
// Windows, the console's process list then holds this process alone).
// Never on POSIX, nor from a console, a script or a pipe.
[[nodiscard]] bool console_of_its_own();

// Asks the person to press Enter and waits for it (or for the end of
// standard input), so that a console of the program's own stays open until
// they have read it.
void wait_for_enter();

// Holds each of standard input, output and error that is closed at start on
// the null device, so that no file the run opens can take its number and
// receive text meant for it. Sets `output_was_open`. Returns false when a
// closed one could not be held. From here on, a write past the process's
// file-size limit fails instead of ending the process.
[[nodiscard]] bool hold_standard_streams(bool& output_was_open);

// Writes `text` to standard output, each "\n" as the platform's line end. On
// a Windows console the text, UTF-8, is shown as such whatever the console's
// code page, which is left as it was.
void write_standard_output(std::string_view text);

// Writes `text` to standard error in the same way; a failure is ignored, as
// nothing the run decides rests on it.
void write_standard_error(std::string_view text);

// Writes out what standard output still buffers. Returns false when any of
// the text could not be delivered.
[[nodiscard]] bool finish_standard_output();

}  // namespace trellim::platform
