// Windows side of the platform functions (MinGW-w64 and MSVC).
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

std::FILE* open_for_reading(const char* name) {
  // The C runtime already refuses a folder; the check keeps the rule visible.
  if (is_directory(name)) {
    return nullptr;
  }
  return std::fopen(name, "rb");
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
  const DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::FILE* create_new_file(const char* name, bool& exists) {
  const int fd =
      _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    (void)_close(fd);
    (void)std::remove(name);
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

bool replace_file(const char* from, const char* to) {
  // Unlike rename() in the C runtime, this replaces an existing file.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace trellim::platform
