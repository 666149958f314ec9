// Windows side of what a collection needs beside the run's own files: a
// folder read with what each entry is, folders made, and scratch files.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "platform_windows_names.h"

namespace trellim::platform {

namespace {

using windows::identity_of;
using windows::narrow_name;
using windows::wide_name;

// What the last error means for a folder, in the report's words.
std::string reason_of(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "not found";
    case ERROR_DIRECTORY:
      return "not a folder";
    default:
      return "Windows error " + std::to_string(error);
  }
}

// The identity of what `wide` leads to (reparse points followed), and
// whether it is a folder.
std::optional<file_identity> identity_of_name(const std::wstring& wide) {
  // Opened for its attributes only; a folder needs backup semantics.
  const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::optional<file_identity> identity = identity_of(handle);
  (void)CloseHandle(handle);
  return identity;
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

char folder_separator() {
  return '\\';
}

bool read_folder(const std::string& name, std::vector<folder_entry>& entries, std::string& reason) {
  entries.clear();
  const std::string folder = name.empty() || is_separator(name.back()) ? name : name + "\\";
  const DWORD attributes = GetFileAttributesW(wide_name(name.empty() ? "." : name.c_str()).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    reason = reason_of(GetLastError());
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    reason = "not a folder";
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wide_name((folder + "*").c_str()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    reason = reason_of(GetLastError());
    return false;
  }
  do {
    const std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") {
      continue;
    }
    folder_entry entry{narrow_name(found.cFileName), entry_kind::other, std::nullopt};
    if (entry.name.empty()) {
      continue;
    }
    const std::wstring full = wide_name((folder + entry.name).c_str());
    // A reparse point (a symbolic link, a junction) is what it leads to.
    const DWORD kind = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                           ? GetFileAttributesW(full.c_str())
                           : found.dwFileAttributes;
    if (kind != INVALID_FILE_ATTRIBUTES) {
      entry.kind = (kind & FILE_ATTRIBUTE_DIRECTORY) != 0 ? entry_kind::folder : entry_kind::file;
      entry.identity = identity_of_name(full);
    }
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &found) != 0);
  const DWORD error = GetLastError();
  (void)FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    reason = reason_of(error);
    return false;
  }
  return true;
}

void know_folder(const std::string& /*folder*/, std::vector<std::string> /*entries*/) {}

std::optional<file_identity> identify_name(const std::string& name) {
  return identity_of_name(wide_name(name.c_str()));
}

bool make_folders(const std::string& name, std::string& reason) {
  // Each folder on the way, from the top; a drive ("C:") or a network
  // share ("\\server\share") is taken as there.
  std::string::size_type start = 0;
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    start = name.find_first_of("/\\", name.find_first_of("/\\", 2) + 1);
  }
  for (std::string::size_type end = name.find_first_of("/\\", start + 1);;
       end = name.find_first_of("/\\", end + 1)) {
    const std::string part = name.substr(0, end);
    if (!part.empty() && part.back() != ':' && !is_separator(part.back()) && part != ".") {
      const std::wstring wide = wide_name(part.c_str());
      if (CreateDirectoryW(wide.c_str(), nullptr) == 0) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
          reason = error == ERROR_ALREADY_EXISTS ? part + " is not a folder"
                                                 : part + ": " + reason_of(error);
          return false;
        }
      }
    }
    if (end == std::string::npos) {
      return true;
    }
  }
}

std::FILE* open_scratch_file() {
  // In the folder for temporary files, deleted when closed ("D") and kept
  // in memory where it can be ("T").
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"trl", 0, name) == 0) {
    return nullptr;
  }
  std::FILE* const scratch = _wfopen(name, L"w+bTD");
  if (scratch == nullptr) {
    (void)DeleteFileW(name);
  }
  return scratch;
}

}  // namespace trellim::platform
