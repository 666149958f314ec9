// Black-box tests of durability: a write that fails or meets the file-size
// limit never ends in success, and an image reported Created was flushed to
// stable storage before it took its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

// Write errors: the converter runs with a file-size limit, so its writes stop
// short at that many bytes of the output.
TEST_F(conversion, write_errors_never_end_in_success_and_keep_the_earlier_output) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  struct row {
    const char* what;
    std::string prm;
    std::size_t prg_size;
    std::size_t chr_size;
    long long limit;
    std::string expected_out;  // after the banner
  };
  const std::vector<row> rows = {
      // Small blocks stay in the stream's buffer, so only the final close
      // meets the limit: at the first byte, or at the very last one.
      {"only the close fails", "x", 1000, 2000, 500,
       report("game.prg", 1000) + report("game.chr", 2000) + write_error() +
           not_created("game.NES")},
      {"one byte short", "x", 100, 50, 16 + 100 + 49,
       report("game.prg", 100) + report("game.chr", 50) + write_error() + not_created("game.NES")},
      // A block larger than the buffer is written at once and comes up short:
      // the copy stops there, after the bytes read so far; the stream then
      // refuses the next block as well.
      {"program data cut short", "x", 2 * mib, 50, 1000,
       report("game.prg", mib) + write_error() + report("game.chr", 50) + write_error() +
           not_created("game.NES")},
      {"character data cut short", "x", 100, 2 * mib - 1, 20000,
       report("game.prg", 100) + report("game.chr", mib) + write_error() + not_created("game.NES")},
      {"nothing can be written", "x.T", 1, 0, 0,
       report("game.prg", 1) + write_error() + not_created("game.NES")},
      {"header cut short", "x.T", 1, 0, 10,
       report("game.prg", 1) + write_error() + not_created("game.NES")},
  };
  // Each with the unnamed new file and with the named temporary file that
  // takes its place where the file system refuses unnamed ones: the named
  // one must go as well.
  for (const bool named : {false, true}) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (named ? ", named temporary file" : ""));
      // A launcher such as valgrind writes files of its own at start-up.
      if (launched() && r.limit < 256) {
        std::cout << "skipped under the launcher: " << r.what << '\n';
        continue;
      }
      cartridge(r.prm, r.prg_size, r.chr_size);
      write_file("game.NES", "earlier output");
      run_options options;
      options.file_size_limit = r.limit;
      options.no_unnamed_files = named;
      const run_result result = run({"game", "0"}, options);
      EXPECT_EQ(result.out, banner() + r.expected_out);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file("game.NES"), "earlier output");
      EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
    }
  }
}

TEST_F(conversion, a_write_limit_stops_the_copy_of_a_huge_input_at_once) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  // 100 GiB of sparse disk file would take minutes to read to its end.
  write_file("game.prm", "xDT");
  write_file("game.dka", "");
  std::filesystem::resize_file(path("game.dka"), 100ULL * 1024 * mib);
  write_file("game.NES", "earlier output");
  run_options options;
  options.file_size_limit = 1000000;
  options.time_limit = launched() ? 30 : 1;
  const run_result result = run({"game", "0"}, options);
  EXPECT_EQ(result.out, banner() + report("game.dka", static_cast<long long>(mib)) + write_error() +
                            not_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read_file("game.NES"), "earlier output");
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.dka", "game.prm"}));
}

TEST_F(conversion, output_fits_the_file_size_limit_exactly) {
  if (windows()) {
    GTEST_SKIP() << "needs a POSIX file-size limit";
  }
  cartridge("x", 100, 50);
  run_options options;
  options.file_size_limit = 16 + 100 + 50;
  const run_result result = run({"game", "0"}, options);
  EXPECT_EQ(result.out,
            banner() + report("game.prg", 100) + report("game.chr", 50) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
}

// Whether `program` is found on the search path.
bool on_search_path(const std::string& program) {
  const char* const search_path = std::getenv("PATH");
  std::istringstream folders(search_path == nullptr ? "" : search_path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder += "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

// "Created" means the image survives a power cut: the file is flushed to
// stable storage before it takes its name, and the folder that holds the
// name after. No other test sees a flush, so this one reads the system calls
// as strace records them, with the file behind each descriptor.
TEST_F(conversion, the_image_is_flushed_before_it_takes_its_name_and_its_folder_after) {
  if (windows() || launched()) {
    GTEST_SKIP() << "traces the POSIX build's own system calls";
  }
  if (!on_search_path("strace")) {
    GTEST_SKIP() << "needs strace (apt-get install strace; CI installs it)";
  }
  struct row {
    const char* what;
    bool named;    // the fallback, a named temporary file
    bool earlier;  // an earlier output is replaced
  };
  const row rows[] = {
      {"unnamed file, new output", false, false},
      {"unnamed file, earlier output", false, true},
      {"named file, new output", true, false},
      {"named file, earlier output", true, true},
  };
  const std::string folder = std::filesystem::canonical(path("")).string();
  const std::string trace = path("../trace");
  cartridge("H", 100, 50);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    remove_file("game.NES");
    if (r.earlier) {
      write_file("game.NES", "earlier output");
    }
    run_options options;
    options.no_unnamed_files = r.named;
    options.trace_path = trace;
    options.trace_calls = "fsync,fdatasync,sync_file_range,link,linkat,rename,renameat,renameat2";
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
    // The lines, in order: the first flush of a file in the folder, the call
    // that puts the image at its name, and a flush of the folder after it.
    std::ifstream lines(trace);
    std::string line;
    int at = 0;
    int file_flushed = -1;
    int named = -1;
    int folder_flushed = -1;
    const auto succeeded = [&line] { return line.size() > 4 && line.ends_with(" = 0"); };
    while (std::getline(lines, line)) {
      ++at;
      const bool flush = line.starts_with("fsync(") || line.starts_with("fdatasync(");
      if (flush && file_flushed < 0 && line.find('<' + folder + '/') != std::string::npos &&
          succeeded()) {
        file_flushed = at;
      }
      if ((line.starts_with("link") || line.starts_with("rename")) &&
          line.find("\"game.NES\"") != std::string::npos && succeeded()) {
        named = at;
      }
      if (flush && named > 0 && line.find('<' + folder + ">)") != std::string::npos &&
          succeeded()) {
        folder_flushed = at;
      }
    }
    EXPECT_GT(file_flushed, 0) << "no flush of the image";
    EXPECT_GT(named, file_flushed) << "the image took its name before it was flushed";
    EXPECT_GT(folder_flushed, named) << "no flush of the folder after the image took its name";
  }
}

}  // namespace
}  // namespace trellim::testing
