// The page's entry to the converter, for the WebAssembly build. The page
// puts the user's files into a folder of the in-memory file system, makes it
// the current folder and calls these functions by name. A conversion is the
// command line's own run with the same two arguments; nothing here decides
// anything about the conversion.
//
// main() cannot serve: the runtime treats its return as the end of the
// process, and the page converts as often as the user asks.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "file_set.h"
#include "platform.h"
#include "run.h"

extern "C" {

// Runs the conversion `trellim pasofile map_no` in the current folder and
// returns its exit status. The report goes to standard output.
int trellim_convert(const char* pasofile, const char* map_no) {
  const char* const argv[] = {"trellim", pasofile, map_no, nullptr};
  int status = trellim::run(3, argv);
  if (!trellim::platform::finish_standard_output()) {
    status = 1;
  }
  return status;
}

// The name of the output file that a conversion of `pasofile` writes.
const char* trellim_output_name(const char* pasofile) {
  static std::string name;
  name = trellim::file_set_names(pasofile).nes;
  return name.c_str();
}

// Which files of the set named by `pasofile` the converter finds in the
// current folder: the base name on the first line, then the suffixes of the
// files it would read, separated by blanks (".prm .prg .chr", say).
const char* trellim_find_set(const char* pasofile) {
  static std::string found;
  const trellim::file_set_names names(pasofile);
  found = names.base_name + "\n";
  std::vector<const std::string*> files = {&names.prm, &names.prg, &names.chr};
  std::transform(names.disk.begin(), names.disk.end(), std::back_inserter(files),
                 [](const std::string& disk) { return &disk; });
  for (const std::string* name : files) {
    std::FILE* stream = nullptr;
    if (trellim::platform::open_for_reading(name->c_str(), stream) ==
        trellim::platform::open_status::opened) {
      (void)std::fclose(stream);
      found += name->substr(names.base_name.size()) + " ";
    }
  }
  if (found.back() == ' ') {
    found.pop_back();
  }
  return found.c_str();
}

}  // extern "C"
