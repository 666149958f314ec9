// Windows side of the platform functions (MinGW-w64 and MSVC).
//
// Names arrive as the program's arguments do, in the system's code page. They
// are turned into UTF-16 for the wide file functions, and a name whose full
// path reaches MAX_PATH gets the "\\?\" prefix, so that long paths work as
// they do on POSIX instead of failing halfway through a run.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform.h"

namespace trellim::platform {

namespace {

std::wstring wide_name(const char* name) {
  const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) {
    return std::wstring();
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  const DWORD full_length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (full_length < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) {
    return wide;
  }
  std::wstring full(full_length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), full_length, full.data(), nullptr);
  if (written == 0 || written >= full_length) {
    return wide;
  }
  full.resize(written);
  // A network path \\server\share becomes \\?\UNC\server\share.
  if (full.rfind(L"\\\\", 0) == 0) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

}  // namespace

std::FILE* open_for_reading(const char* name) {
  // The C runtime already refuses a folder; the check keeps the rule visible.
  if (is_directory(name)) {
    return nullptr;
  }
  return _wfopen(wide_name(name).c_str(), L"rb");
}

std::optional<std::int64_t> stream_size(std::FILE* stream) {
  if (_fseeki64(stream, 0, SEEK_END) != 0) {
    return std::nullopt;
  }
  const __int64 size = _ftelli64(stream);
  if (size < 0 || _fseeki64(stream, 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(size);
}

bool is_directory(const char* name) {
  const DWORD attributes = GetFileAttributesW(wide_name(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::FILE* create_new_file(const char* name, bool& exists) {
  const int fd =
      _wopen(wide_name(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    (void)_close(fd);
    (void)remove_file(name);
  }
  return stream;
}

std::string::size_type folder_length(const std::string& name) {
  const std::string::size_type cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

unsigned long process_id() {
  return static_cast<unsigned long>(_getpid());
}

void guard_temporary_file(const char* /*name*/) {}

void release_temporary_file() {}

bool remove_file(const char* name) {
  return DeleteFileW(wide_name(name).c_str()) != 0;
}

bool replace_file(const char* from, const char* to) {
  // Unlike rename() in the C runtime, this replaces an existing file.
  return MoveFileExW(wide_name(from).c_str(), wide_name(to).c_str(), MOVEFILE_REPLACE_EXISTING) !=
         0;
}

}  // namespace trellim::platform
