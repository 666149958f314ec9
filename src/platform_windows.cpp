// Windows side of the platform functions (MinGW-w64 and MSVC).
//
// Names arrive as the program's arguments do, in the process's code page,
// which the program's manifest sets to UTF-8 (Windows 10 1903 and later;
// older systems keep their own code page). They are turned into UTF-16 for
// the wide file functions, and a name whose full path reaches MAX_PATH gets
// the "\\?\" prefix, so that long paths work as they do on POSIX instead of
// failing halfway through a run.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"
#include "platform_windows_names.h"
#include "shell_words.h"

namespace trellim::platform {

namespace windows {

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

std::string narrow_name(const wchar_t* name) {
  const int length = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) {
    return std::string();
  }
  std::string narrow(static_cast<std::size_t>(length), '\0');
  (void)WideCharToMultiByte(CP_ACP, 0, name, -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(length - 1));
  return narrow;
}

}  // namespace windows

namespace {

using windows::wide_name;

// Set when text could not be written to the console.
bool console_failed = false;

// The console that the standard handle `which` (STD_OUTPUT_HANDLE or
// STD_ERROR_HANDLE) shows on, or nullptr when it is a file or a pipe.
HANDLE console_of(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      GetFileType(handle) != FILE_TYPE_CHAR || GetConsoleMode(handle, &mode) == 0) {
    return nullptr;
  }
  return handle;
}

}  // namespace

namespace windows {

std::optional<file_identity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  return file_identity{
      info.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace windows

namespace {

using windows::identity_of;

// The output while it is written, as the console handler needs it. The
// handler runs on a thread of its own, so every change to this, and every
// step that makes, closes, moves or removes the file, happens under
// `output_lock`.
struct pending_output {
  std::wstring temporary;                // the temporary file, while there is one
  std::wstring target;                   // the file it replaces at the commit
  HANDLE handle = INVALID_HANDLE_VALUE;  // the temporary file's, while its stream is open
};
pending_output pending;
SRWLOCK output_lock = SRWLOCK_INIT;

// An interruption noted by note_interruptions(), 0 for none; set on the
// console handler's thread.
volatile LONG noted_interruption = 0;
bool noting_interruptions = false;

class output_locked {
 public:
  output_locked() { AcquireSRWLockExclusive(&output_lock); }
  output_locked(const output_locked&) = delete;
  output_locked& operator=(const output_locked&) = delete;
  ~output_locked() { ReleaseSRWLockExclusive(&output_lock); }
};

// Ctrl-C, Ctrl-Break, a closed console, a logoff or a shutdown: the
// temporary file is removed, then the process ends with the status that
// Ctrl-C gives. A file still open is marked for removal and closed here, so
// that it is gone before the process ends: left to the end of the process,
// the removal may come after whoever waits for the process has looked (Wine
// closes a dead process's files some time after it). A write of the run's
// thread to the closed handle fails, and every step that makes, moves or
// removes a file waits for `output_lock`, which is never given back, so
// nothing comes of it before the process ends. The process ends here rather
// than through the system's own handler, whose orderly exit would wait for
// the run's thread, which may be held in a write to a pipe that nobody
// reads.
BOOL WINAPI end_on_console_event(DWORD event) {
  // Noted (note_interruptions): the first Ctrl-C or Ctrl-Break is the
  // caller's to act on when it has finished what it has in hand.
  if (noting_interruptions && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) &&
      InterlockedCompareExchange(&noted_interruption, 1, 0) == 0) {
    return TRUE;
  }
  AcquireSRWLockExclusive(&output_lock);
  bool removed = false;
  if (pending.handle != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    removed = SetFileInformationByHandle(pending.handle, FileDispositionInfo, &disposition,
                                         sizeof disposition) != 0;
    (void)CloseHandle(pending.handle);
    pending.handle = INVALID_HANDLE_VALUE;
  }
  if (!removed && !pending.temporary.empty()) {
    (void)DeleteFileW(pending.temporary.c_str());
  }
  (void)TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return FALSE;
}

}  // namespace

open_status open_for_reading(const char* name, std::FILE*& stream) {
  stream = nullptr;
  const std::wstring wide = wide_name(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_NAME
               ? open_status::not_found
               : open_status::cannot_be_read;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return open_status::not_found;
  }
  stream = _wfopen(wide.c_str(), L"rb");
  if (stream == nullptr) {
    return errno == ENOENT ? open_status::not_found : open_status::cannot_be_read;
  }
  // Only a file on disk is read: a device or a pipe could hold the run.
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != FILE_TYPE_DISK) {
    (void)std::fclose(stream);
    stream = nullptr;
    return open_status::cannot_be_read;
  }
  return open_status::opened;
}

update_status open_for_update(const std::string& name, std::FILE*& stream) {
  stream = nullptr;
  const std::wstring wide = wide_name(name.c_str());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return update_status::not_found;
  }
  // Others may go on reading, writing and even deleting it meanwhile: a
  // program that holds the file lets this write through or refuses it.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_ACCESS_DENIED:
        return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? update_status::read_only
                                                           : update_status::cannot_be_written;
      case ERROR_WRITE_PROTECT:
        return update_status::read_only_disk;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return update_status::held;
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return update_status::not_found;
      default:
        return update_status::cannot_be_written;
    }
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    (void)CloseHandle(handle);
    return update_status::not_a_file;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
  stream = fd >= 0 ? _fdopen(fd, "r+b") : nullptr;
  if (stream == nullptr) {
    if (fd >= 0) {
      (void)_close(fd);
    } else {
      (void)CloseHandle(handle);
    }
    return update_status::cannot_be_written;
  }
  return update_status::opened;
}

bool flush_to_disk(std::FILE* stream) {
  return std::fflush(stream) == 0 &&
         FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0;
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

std::optional<file_identity> identify(std::FILE* stream) {
  return identity_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

output_place find_output(const std::string& name, std::string& target,
                         std::optional<file_identity>& identity) {
  target = name;
  identity.reset();
  const std::wstring wide = wide_name(name.c_str());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return output_place::none;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return output_place::folder;
  }
  // Opened for its attributes only, which no sharing mode of another
  // program refuses.
  const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return output_place::not_writable;
  }
  const bool on_disk = GetFileType(handle) == FILE_TYPE_DISK;
  identity = identity_of(handle);
  (void)CloseHandle(handle);
  if (!on_disk) {
    return output_place::not_a_file;
  }
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? output_place::not_writable
                                                     : output_place::writable;
}

std::vector<std::string> folder_entries(const std::string& name) {
  std::vector<std::string> names;
  const std::string pattern = name.substr(0, folder_length(name)) + "*";
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(wide_name(pattern.c_str()).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") {
      continue;
    }
    const int length =
        WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
    if (length > 1) {
      std::string narrow(static_cast<std::size_t>(length), '\0');
      (void)WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, narrow.data(), length, nullptr,
                                nullptr);
      narrow.resize(static_cast<std::size_t>(length - 1));
      names.push_back(std::move(narrow));
    }
  } while (FindNextFileW(search, &found) != 0);
  (void)FindClose(search);
  return names;
}

std::string::size_type folder_length(const std::string& name) {
  const std::string::size_type cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

unsigned long process_id() {
  return static_cast<unsigned long>(_getpid());
}

namespace {

// Installs the console handler, once.
void install_console_handler() {
  static const bool handler_installed = SetConsoleCtrlHandler(end_on_console_event, TRUE) != 0;
  (void)handler_installed;
}

}  // namespace

std::FILE* create_output(const std::string& target, bool /*keep_attributes*/) {
  install_console_handler();
  const std::string folder = target.substr(0, folder_length(target));
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    const std::wstring name = wide_name((folder + temporary_name(attempt)).c_str());
    const output_locked locked;
    // DELETE access lets the console handler mark the open file for
    // removal; the handle is not inherited by any other process.
    handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      pending.temporary = name;
      pending.target = wide_name(target.c_str());
      pending.handle = handle;
      break;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return nullptr;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
  std::FILE* const stream = fd >= 0 ? _fdopen(fd, "w+b") : nullptr;
  if (stream == nullptr) {
    const output_locked locked;
    if (fd >= 0) {
      (void)_close(fd);
    } else {
      (void)CloseHandle(handle);
    }
    pending.handle = INVALID_HANDLE_VALUE;
    (void)DeleteFileW(pending.temporary.c_str());
    pending = pending_output{};
  }
  return stream;
}

bool close_output(std::FILE* stream) {
  const bool flushed =
      std::fflush(stream) == 0 &&
      FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0;
  const output_locked locked;
  const bool closed = std::fclose(stream) == 0;
  pending.handle = INVALID_HANDLE_VALUE;
  return closed && flushed;
}

// Why the last commit failed: another program holds the earlier file.
bool held_by_another_program = false;

void retarget_output(const std::string& target) {
  const output_locked locked;
  pending.target = wide_name(target.c_str());
}

bool commit_output(bool may_replace) {
  const output_locked locked;
  // Unlike rename() in the C runtime, this replaces an existing file (where
  // it may); with write-through it returns only once the move is on the
  // disk.
  if (MoveFileExW(pending.temporary.c_str(), pending.target.c_str(),
                  (may_replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH) == 0) {
    // Windows (and Wine) refuse to replace a file another program holds
    // open as access denied, as they refuse one the user may not delete:
    // an open for deleting, which any sharing mode but another program's
    // refusal lets through, tells the two apart.
    const DWORD error = GetLastError();
    held_by_another_program = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (error == ERROR_ACCESS_DENIED) {
      const HANDLE target = CreateFileW(pending.target.c_str(), DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      held_by_another_program =
          target == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
      if (target != INVALID_HANDLE_VALUE) {
        (void)CloseHandle(target);
      }
    }
    return false;
  }
  pending = pending_output{};
  return true;
}

bool output_held_by_another_program() {
  return held_by_another_program;
}

// Windows has no flush of a whole file system that a program may call: each
// output is flushed at its close.
void defer_durability(bool /*deferred*/) {}

bool durability_deferred() {
  return false;
}

bool make_outputs_durable() {
  return true;
}

void note_interruptions() {
  noting_interruptions = true;
  install_console_handler();
}

int interruption() {
  return static_cast<int>(noted_interruption);
}

void end_as_interrupted(int /*interruption*/) {
  // The status Ctrl-C gives, as a single run ended by it gives it.
  (void)std::fflush(stdout);
  (void)TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  std::_Exit(static_cast<int>(STATUS_CONTROL_C_EXIT));
}

std::string shell_word(std::string_view word) {
  return cmd_word(word);
}

std::string_view help_switch() {
  return "/?";
}

bool console_of_its_own() {
  // A console that Explorer opened for the program lists the program
  // alone; one of cmd, PowerShell or a terminal lists them too.
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_enter() {
  write_standard_output("\nPress Enter to close this window.");
  (void)finish_standard_output();
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

void discard_output(std::FILE* open_stream) {
  const output_locked locked;
  if (open_stream != nullptr) {
    (void)std::fclose(open_stream);
    pending.handle = INVALID_HANDLE_VALUE;
  }
  if (!pending.temporary.empty()) {
    (void)DeleteFileW(pending.temporary.c_str());
  }
  pending = pending_output{};
}

bool hold_standard_streams(bool& output_was_open) {
  // The C runtime keeps numbers 0 to 2 for the standard streams whether or
  // not they are open, so no file of the run can take them.
  output_was_open = true;
  return true;
}

namespace {

// Writes `text` to `stream`, or to `console` when that is not null. Returns
// false when the console took less than all of it; a stream's failure shows
// in its error flag.
bool write_text(std::string_view text, std::FILE* stream, HANDLE console) {
  if (console == nullptr) {
    // Files and pipes get the bytes as they are; the stream in text mode
    // turns each LF into CR LF.
    (void)std::fwrite(text.data(), 1, text.size(), stream);
    return true;
  }
  // A console shows bytes in its own code page, which is seldom the one the
  // names came in. Handing it UTF-16 shows every name as it is and leaves the
  // console's settings alone.
  (void)std::fflush(stream);
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  std::wstring lines;
  for (const wchar_t c : wide) {
    if (c == L'\n') {
      lines += L'\r';
    }
    lines += c;
  }
  DWORD written = 0;
  return WriteConsoleW(console, lines.data(), static_cast<DWORD>(lines.size()), &written,
                       nullptr) != 0 &&
         written == lines.size();
}

}  // namespace

void write_standard_output(std::string_view text) {
  static const HANDLE console = console_of(STD_OUTPUT_HANDLE);
  if (!write_text(text, stdout, console)) {
    console_failed = true;
  }
}

void write_standard_error(std::string_view text) {
  static const HANDLE console = console_of(STD_ERROR_HANDLE);
  (void)write_text(text, stderr, console);
}

bool error_stream_is_terminal() {
  return console_of(STD_ERROR_HANDLE) != nullptr;
}

bool finish_standard_output() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && !console_failed;
}

}  // namespace trellim::platform
