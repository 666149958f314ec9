// Everything that differs between POSIX and Windows. The rest of the converter
// sees only these functions; one of platform_posix.cpp and platform_windows.cpp
// is compiled, chosen by the build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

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
// is refused, not opened for reading. On POSIX, a name that does not exist is
// looked for again among the entries of its folder without regard to ASCII
// letter case, and the one entry that matches is opened; none or several
// matches leave the name not found. Windows file systems do that matching
// themselves.
[[nodiscard]] open_status open_for_reading(const char* name, std::FILE*& stream);

// Returns the size of the open stream in bytes, measured with 64-bit
// positions by seeking to the end and back to the start, or nothing when a
// seek or the position query fails.
[[nodiscard]] std::optional<std::int64_t> stream_size(std::FILE* stream);

// What stands at the output's name, as writing the file in place would find
// it.
enum class output_place {
  none,          // nothing: the output is a new file
  writable,      // a file that the process may write
  not_writable,  // a file that the process may not write (POSIX permissions,
                 // or the read-only attribute on Windows), or a name that
                 // cannot be followed (a loop of symbolic links)
  folder,
};

// Follows `name` through symbolic links to the file that writing it in place
// would write, sets `target` to that file's name and says what is there. On
// Windows `target` is `name`.
[[nodiscard]] output_place find_output(const std::string& name, std::string& target);

// Length of the folder part of `name`, its last separator included; 0 when
// the name has no folder part.
[[nodiscard]] std::string::size_type folder_length(const std::string& name);

// The number of this process, to tell its temporary files from others'.
[[nodiscard]] unsigned long process_id();

// Creates `name` as a new, empty file and opens it for writing bytes. An
// existing file of that name is never opened, followed or emptied: the call
// then fails and sets `exists`. The new file gets the permissions that any
// new file gets; when `model` is not null it names an earlier file whose
// permission bits, owner and group the new file takes, as far as the process
// may set them. Returns nullptr on failure.
//
// From the moment the file exists it is guarded until remove_guarded_file()
// or replace_guarded_file(): a signal that would end the process removes it
// first, and then ends the process as it would have; a write past the
// process's file-size limit fails instead of ending the process. One file at
// a time; `name` must stay valid while it is guarded. (Windows has no such
// signals, and removes nothing.)
[[nodiscard]] std::FILE* create_guarded_file(const char* name, const char* model, bool& exists);

// Writes out what `stream` still buffers, flushes the file to stable storage
// and closes it. Returns false when any of these fails.
[[nodiscard]] bool close_durably(std::FILE* stream);

// Moves the finished guarded file `from` onto `to`, replacing a file of that
// name in one step, and makes the move itself durable; the guard ends. Returns
// false when the move fails; `from` is then still there and still guarded.
[[nodiscard]] bool replace_guarded_file(const char* from, const char* to);

// Removes the guarded file `name`; the guard ends.
void remove_guarded_file(const char* name);

// Holds each of standard input, output and error that is closed at start on
// the null device, so that no file the run opens can take its number and
// receive text meant for it. Sets `output_was_open`. Returns false when a
// closed one could not be held.
[[nodiscard]] bool hold_standard_streams(bool& output_was_open);

// Writes `text` to standard output, each "\n" as the platform's line end. On
// a Windows console the text, UTF-8, is shown as such whatever the console's
// code page, which is left as it was.
void write_standard_output(std::string_view text);

// Writes out what standard output still buffers. Returns false when any of
// the text could not be delivered.
[[nodiscard]] bool finish_standard_output();

}  // namespace trellim::platform
