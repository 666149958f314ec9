// Windows: names turned into UTF-16 for the wide file functions and back,
// and a file's identity. Shared by the Windows platform files only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform.h"

namespace trellim::platform::windows {

// `name`, in the process's code page, as UTF-16; a name whose full path
// reaches MAX_PATH gets the "\\?\" prefix.
std::wstring wide_name(const char* name);

// `name` in the process's code page; empty when it cannot be.
std::string narrow_name(const wchar_t* name);

// The identity of the file `handle` is open on.
std::optional<file_identity> identity_of(HANDLE handle);

}  // namespace trellim::platform::windows
