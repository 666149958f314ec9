// Everything that differs between POSIX and Windows. The rest of the converter
// sees only these functions; one of platform_posix.cpp and platform_windows.cpp
// is compiled, chosen by the build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace trellim::platform {

// Opens `name` for reading bytes. Returns nullptr when the file cannot be
// opened, and also when `name` is a folder, which counts as a file that
// cannot be opened on every platform.
[[nodiscard]] std::FILE* open_for_reading(const char* name);

// Returns the size of the open stream in bytes, measured with 64-bit
// positions by seeking to the end and back to the start, or nothing when a
// seek or the position query fails.
[[nodiscard]] std::optional<std::int64_t> stream_size(std::FILE* stream);

// True when `name` exists and is a folder.
[[nodiscard]] bool is_directory(const char* name);

// Creates `name` as a new, empty file and opens it for writing bytes. An
// existing file of that name is never opened, followed or emptied: the call
// then fails and sets `exists`. The file gets the permissions that any newly
// created file gets. Returns nullptr on failure.
[[nodiscard]] std::FILE* create_new_file(const char* name, bool& exists);

// Length of the folder part of `name`, its last separator included; 0 when
// the name has no folder part.
[[nodiscard]] std::string::size_type folder_length(const std::string& name);

// The number of this process, to tell its temporary files from others'.
[[nodiscard]] unsigned long process_id();

// Guards the temporary output `name` until release_temporary_file(): if the
// process is interrupted or told to end, the file is removed before the
// process ends as the signal says; a write past the process's file-size limit
// fails and is reported instead of ending the process. One file at a time;
// `name` must stay valid while it is guarded. (POSIX only: on Windows an open
// file cannot be removed, and this does nothing.)
void guard_temporary_file(const char* name);
void release_temporary_file();

// Removes the file `name`. Returns false when it cannot be removed.
[[nodiscard]] bool remove_file(const char* name);

// Moves the finished file `from` onto `to`, replacing a file of that name in
// one step. Returns false when the move fails; `from` is then still there.
[[nodiscard]] bool replace_file(const char* from, const char* to);

}  // namespace trellim::platform
