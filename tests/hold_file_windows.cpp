// A Windows program for the black-box tests: holds the file its argument
// names open for reading, sharing it for reading only, as an emulator holds
// the image it has loaded, until its standard input ends. It prints "held"
// once the file is open.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return 1;
  }
  (void)std::puts("held");
  (void)std::fflush(stdout);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
  }
  (void)CloseHandle(file);
  return 0;
}
