#include "run.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "disk_mode.h"
#include "file_set.h"
#include "nes_header.h"
#include "output_file.h"
#include "platform.h"
#include "transfer.h"

namespace trellim {

namespace {

constexpr int status_created = 0;
constexpr int status_failed = 1;

// The texts that end a run; each takes one file name.
constexpr const char* prm_not_found = " file:%s not found \n\n <BR> \n\n";
constexpr const char* prg_not_found = "file:%s not found \n\n <BR> \n\n";
constexpr const char* too_large = "file:%s too large \n\n <BR> \n\n";
constexpr const char* cannot_be_created = "file:%s cannot be created \n\n <BR> \n\n";

// Everything one run holds from its start to its end.
struct run_state {
  explicit run_state(const char* pasofile) : names(pasofile) {}

  file_set_names names;
  std::int32_t map_no = 0;
  parameter_line prm_line;
  ines_header nes_header;
  std::int64_t prg_size = 0;
  std::int64_t chr_size = 0;
  input_file prg_file;
  input_file chr_file;
  disk_files disks;
};

void print_with_name(const char* text, const std::string& name) {
  std::printf(text, name.c_str());
}

enum class data_file { opened, not_found, too_large };

// Opens a data file and measures it. A size at or above `limit` cannot be
// counted in the header, and neither can one that cannot be taken.
data_file open_data_file(const std::string& name, std::int64_t limit, input_file& file,
                         std::int64_t& size) {
  file = open_input(name);
  if (!file) {
    return data_file::not_found;
  }
  const std::optional<std::int64_t> measured = measure_file(file.get());
  if (!measured || *measured >= limit) {
    return data_file::too_large;
  }
  size = *measured;
  return data_file::opened;
}

// The mode step and the character data: opens and measures the files the set
// holds and counts them in the header. Returns false after printing the
// message of a file the run cannot go on without.
bool open_inputs(run_state& state) {
  // The mode step: disk files take the place of the program-data file.
  if (state.prm_line.disk_mode()) {
    find_disk_files(state.names, state.disks, state.nes_header);
  } else {
    switch (open_data_file(state.names.prg, prg_size_limit, state.prg_file, state.prg_size)) {
      case data_file::not_found:
        print_with_name(prg_not_found, state.names.prg);
        return false;
      case data_file::too_large:
        print_with_name(too_large, state.names.prg);
        return false;
      case data_file::opened:
        state.nes_header.set_prg_count(state.prg_size);
        break;
    }
  }

  if (state.prm_line.looks_for_chr()) {
    switch (open_data_file(state.names.chr, chr_size_limit, state.chr_file, state.chr_size)) {
      case data_file::not_found:
        std::printf("%s not found \n", state.names.chr.c_str());
        break;
      case data_file::too_large:
        print_with_name(too_large, state.names.chr);
        return false;
      case data_file::opened:
        state.nes_header.set_chr_count(state.chr_size);
        break;
    }
  }

  return true;
}

// Writes the header and every block into a temporary file and moves it onto
// the output's name only when all of it was written.
int write_output(run_state& state) {
  const std::string& nes = state.names.nes;
  output_file output;
  // A folder in the way is found before any report line is printed.
  if (platform::is_directory(nes.c_str()) || !output.create_beside(nes)) {
    print_with_name(cannot_be_created, nes);
    return status_failed;
  }
  const ines_header::bytes_type& header = state.nes_header.bytes();
  bool written = std::fwrite(header.data(), 1, header.size(), output.stream()) == header.size();
  if (!written) {
    std::fputs("Write Error \n", stdout);
  }
  if (state.prg_size != 0) {
    written =
        copy_file_data(std::move(state.prg_file), state.names.prg, output.stream()) && written;
  }
  if (state.chr_size != 0) {
    written =
        copy_file_data(std::move(state.chr_file), state.names.chr, output.stream()) && written;
  }
  written = copy_disk_files(state.names, state.disks, output.stream()) && written;
  // The close writes out what the stream still buffers, so it can fail too.
  if (!output.close()) {
    std::fputs("Write Error \n", stdout);
    written = false;
  }
  if (!written) {
    std::printf("\nFile : %s  not created  \n", nes.c_str());
    return status_failed;
  }
  if (!output.commit(nes)) {
    print_with_name(cannot_be_created, nes);
    return status_failed;
  }
  std::printf("\nFile : %s  Created  \n", nes.c_str());
  return status_created;
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (argc != 3) {
    std::fputs(" trellim pasofile map-no \n\n", stdout);
    return status_failed;
  }
  run_state state(argv[1]);
  std::fputs("\nZelvony v1.1b \n\n", stdout);
  state.map_no = parse_map_no(argv[2]);
  state.nes_header.set_magic();

  if (input_file prm_file = open_input(state.names.prm)) {
    state.prm_line = read_prm_line(prm_file.get());
  } else {
    print_with_name(prm_not_found, state.names.prm);
    return status_failed;
  }
  state.nes_header.apply_prm_line(state.prm_line, state.map_no);

  if (!open_inputs(state)) {
    return status_failed;
  }
  return write_output(state);
}

}  // namespace trellim
