// The conversion run: the program's one entry. It checks the command line,
// reads the parameter file, opens and measures the inputs, writes the output
// and reports every step on standard output.
#pragma once

#include <cstdint>
#include <string_view>

namespace trellim {

enum class data_kind { prg, chr };

// The message that ends a run for a data file of `size` bytes before
// anything is written: one the header cannot count (for an iNES header, or
// with `nes2` a NES 2.0 one), or program data that is empty. Empty when the
// run goes on. Its field is the file's name.
[[nodiscard]] std::string_view size_stop(data_kind kind, std::int64_t size, bool nes2);

struct command_line;
struct output_plan;
struct run_outcome;

// The run of a command line as parsed: one set, images to repair, or with
// --all a collection. With `plan`, the run is one of a collection's, which
// places its image, and `outcome` is told what became of it.
int run(const command_line& given, const output_plan* plan = nullptr,
        run_outcome* outcome = nullptr);

// --fix of the one image `image` of `given`, after the banner and the
// checks of the options: its report, and its status.
int run_one_image(const command_line& given, const char* image, const output_plan* plan,
                  run_outcome* outcome);

// Converts the file set named by argv[1] with the mapper number argv[2] (or
// "auto") into one iNES image. Returns the exit status: 0 when the output
// was created, 1 after the usage text or any message that ends the run. A
// single argument --help (or -h) or --version prints the help or the
// version instead, with status 0.
int run(int argc, const char* const* argv);

}  // namespace trellim
