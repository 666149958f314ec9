// Black-box tests of a whole collection at once (trellim --all): every set
// under a folder converted as its own command line converts it, each image
// under the name a single run gives it or its title, never over another
// file; a line a set, a summary, a CSV report; a second run that changes
// nothing, a dry run that writes nothing, --fix of every image, and an
// interrupted run that still writes its report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion.h"
#include "disk_side_fixture.h"

namespace trellim::testing {
namespace {

class collection : public conversion {
 protected:
  // Writes `files` (names relative to the test's folder, and contents).
  void write_files(const std::vector<std::pair<std::string, std::string>>& files) const {
    for (const auto& [name, contents] : files) {
      for (std::string::size_type slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1)) {
        if (!exists(name.substr(0, slash))) {
          make_folder(name.substr(0, slash));
        }
      }
      write_file(name, contents);
    }
  }
  // The image that a single run `args` (the set's files named by `set`)
  // writes into `output`, run on copies of the files in a folder of its own
  // so that the collection's folder is not touched.
  [[nodiscard]] std::string single_run(const std::vector<std::pair<std::string, std::string>>& set,
                                       std::vector<std::string> args,
                                       const std::string& output) const {
    if (!exists("alone")) {
      make_folder("alone");
    }
    for (const auto& [name, contents] : set) {
      write_file("alone/" + name.substr(name.rfind('/') + 1), contents);
    }
    for (std::string& arg : args) {
      if (arg.find('/') != std::string::npos) {
        arg = "alone/" + arg.substr(arg.rfind('/') + 1);
      }
    }
    const run_result result = run(args);
    EXPECT_EQ(result.status, 0) << result.out;
    std::string image = read_file("alone/" + output);
    for (const auto& [name, contents] : set) {
      remove_file("alone/" + name.substr(name.rfind('/') + 1));
    }
    remove_file("alone/" + output);
    return image;
  }
  // The lines of `out` after the banner.
  static std::string lines(const std::string& out) { return out.substr(banner().size()); }
  // The separator the converter puts between folders.
  static std::string sep() { return windows() ? "\\" : "/"; }
};

// A mixed folder: a known cartridge, one with 8 KiB of program data, an
// unknown one, an empty one, a disk set, data with no parameter file, and a
// folder below. Each image is its single run's, byte for byte; each set
// has its line, in the order of its path, and the summary counts them.
TEST_F(collection, a_mixed_folder_is_converted_as_single_runs_convert_each_set) {
  const listed_set known = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && *c.map_no == 4 && chr > 0 && c.mirroring == listed_mirroring::not_said;
  });
  const listed_set small =
      pick_listed_sized([](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
        return prg == 8192 && chr == 8192 && c.map_no && c.boards.empty();
      });
  const std::string side = plain_side({});
  const std::vector<std::pair<std::string, std::string>> known_set = {
      {"games/KNOWN.PRM", "H"}, {"games/KNOWN.PRG", known.prg}, {"games/KNOWN.CHR", known.chr}};
  const std::vector<std::pair<std::string, std::string>> small_set = {
      {"games/sub/SMALL.PRM", "V"},
      {"games/sub/SMALL.PRG", small.prg},
      {"games/sub/SMALL.CHR", small.chr}};
  const std::vector<std::pair<std::string, std::string>> disk_set = {{"games/sub/disk.prm", "xD"},
                                                                     {"games/sub/disk.dka", side}};
  write_files(known_set);
  write_files(small_set);
  write_files(disk_set);
  write_files({{"games/UNKNOWN.PRM", ""},
               {"games/UNKNOWN.PRG", data(16 * kib, 3)},
               {"games/EMPTY.PRM", ""},
               {"games/EMPTY.PRG", ""},
               {"games/ALONE.PRG", data(16 * kib, 4)},
               {"games/ALONE.CHR", data(8 * kib, 5)},
               {"games/readme.txt", "notes"}});
  const std::string known_image = single_run(known_set, {"games/KNOWN.PRM", "auto"}, "KNOWN.NES");
  const std::string small_image =
      single_run(small_set, {"--repeat-prg", "games/sub/SMALL.PRM", "auto"}, "SMALL.NES");
  const std::string disk_image = single_run(disk_set, {"--fds", "games/sub/disk.prm"}, "disk.fds");

  const run_result result = run({"--all", "games"});
  const std::string g = "games" + sep();
  const std::string s = g + "sub" + sep();
  const std::string known_said =
      " (" + known.cartridge.title + ", board " + known.cartridge.board + ", map-no 4)\n";
  EXPECT_EQ(lines(result.out),
            text(g +
                 "ALONE.CHR: failed: no parameter file beside it: make ALONE.prm (an empty file "
                 "is a valid default: no mirroring or battery letter), then run trellim --all "
                 "again\n" +
                 g + "EMPTY.PRM: failed: file:" + g + "EMPTY.prg is empty\n" + g +
                 "KNOWN.PRM: converted into " + g + "KNOWN.NES" + known_said + g +
                 "UNKNOWN.PRM: failed: map-no:auto not in the list of known cartridges; once you "
                 "know it, convert it alone: trellim " +
                 g + "UNKNOWN.PRM NUMBER\n" + s + "SMALL.PRM: converted into " + s + "SMALL.NES (" +
                 small.cartridge.title + ", board " + small.cartridge.board + ", map-no " +
                 std::to_string(*small.cartridge.map_no) +
                 "; 8 KiB of program data written twice, as --repeat-prg writes it: the only iNES "
                 "image of it that loads)\n" +
                 s + "disk.prm: converted into " + s + "disk.fds\n" +
                 "\n6 sets: 3 converted, 0 already there, 3 failed\n"));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(read_file("games/KNOWN.NES") == known_image);
  EXPECT_TRUE(read_file("games/sub/SMALL.NES") == small_image);
  EXPECT_TRUE(read_file("games/sub/disk.fds") == disk_image);
  EXPECT_FALSE(exists("games/UNKNOWN.NES"));
  EXPECT_FALSE(exists("games/EMPTY.NES"));
  if (!launched()) {
    EXPECT_EQ(result.err,
              text("trellim: each failed set's line says why; convert one alone (trellim SET "
                   "NUMBER, or trellim --fds SET) to read its whole report\n"
                   "trellim: emulators run a .fds with your own copy of the console's disk BIOS "
                   "(disksys.rom), which trellim does not ship\n"));
  }
}

// --titles: each image named by its title, the same name on every system;
// two sets of one game both kept, another file at a name left as it is; a
// second run finds every image there and changes nothing; a dry run says
// what the real run says and writes nothing.
TEST_F(collection, titles_twins_a_second_run_and_a_dry_run) {
  const listed_set known = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && chr > 0 && c.title.find(": ") != std::string::npos;
  });
  std::string title = known.cartridge.title;
  title.replace(title.find(": "), 2, " - ");
  write_files({{"games/A.PRM", ""},
               {"games/A.PRG", known.prg},
               {"games/A.CHR", known.chr},
               {"games/b.prm", ""},
               {"games/b.prg", known.prg},
               {"games/b.chr", known.chr},
               // Another file at the name that a third set would take.
               {"games/sub/" + title + ".NES", "not an image"},
               {"games/sub/c.prm", ""},
               {"games/sub/c.prg", known.prg},
               {"games/sub/c.chr", known.chr}});
  const names before = folder_contents();
  const run_result dry = run({"--all", "--titles", "--dry-run", "games"});
  EXPECT_EQ(folder_contents(), before);
  const run_result first = run({"--all", "--titles", "games"});
  const std::string g = "games" + sep();
  const std::string s = g + "sub" + sep();
  const std::string said = " (" + known.cartridge.title + ", board " + known.cartridge.board +
                           ", map-no " + std::to_string(*known.cartridge.map_no);
  EXPECT_EQ(lines(first.out),
            text(g + "A.PRM: converted into " + g + title + ".nes" + said + ")\n" + g +
                 "b.prm: converted into " + g + title + " (2).nes" + said + ")\n" + s +
                 "c.prm: converted into " + s + title + " (2).nes" + said + "; " + s + title +
                 ".NES is another file, left as it is)\n" +
                 "\n3 sets: 3 converted, 0 already there, 0 failed\n"));
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(dry.out, first.out + text("A dry run: nothing was written.\n"));
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(read_file("games/sub/" + title + ".NES"), "not an image");
  const std::string image = read_file("games/" + title + ".nes");
  EXPECT_TRUE(read_file("games/" + title + " (2).nes") == image);
  EXPECT_TRUE(read_file("games/sub/" + title + " (2).nes") == image);

  struct stat earlier {};
  ASSERT_EQ(stat(path("games/" + title + ".nes").c_str(), &earlier), 0);
  const names after = folder_contents();
  const run_result second = run({"--all", "--titles", "games"});
  EXPECT_EQ(folder_contents(), after);
  struct stat now {};
  ASSERT_EQ(stat(path("games/" + title + ".nes").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, earlier.st_ino);
  EXPECT_EQ(lines(second.out),
            text(g + "A.PRM: already there as " + g + title + ".nes" + said + ")\n" + g +
                 "b.prm: already there as " + g + title + " (2).nes" + said + ")\n" + s +
                 "c.prm: already there as " + s + title + " (2).nes" + said + "; " + s + title +
                 ".NES is another file, left as it is)\n" +
                 "\n3 sets: 0 converted, 3 already there, 0 failed\n"));
  EXPECT_EQ(second.status, 0);
}

// --to OUT keeps each set's folder below the collection's and leaves the
// collection as it was; --report writes one row a set, whole.
TEST_F(collection, into_another_folder_with_a_report) {
  const listed_set known = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && chr > 0 && c.title.find(',') != std::string::npos;
  });
  write_files({{"games/x/K.PRM", ""},
               {"games/x/K.PRG", known.prg},
               {"games/x/K.CHR", known.chr},
               {"games/U.PRM", ""},
               {"games/U.PRG", data(16 * kib, 1)}});
  const names before = folder_contents();
  const run_result result =
      run({"--all", "--to", "out/new", "--report", "report.csv", "--titles", "games"});
  EXPECT_EQ(result.status, 1);
  names expected = before;
  expected.insert(expected.end(), {"out/", "out/new/", "out/new/x/",
                                   "out/new/x/" + known.cartridge.title + ".nes", "report.csv"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_contents(), expected);
  const std::string g = "games" + sep();
  EXPECT_EQ(read_file("report.csv"),
            "set,image,title,board,map-no,standing,result,reason\r\n" + g +
                "U.PRM,,,,,,failed,map-no:auto not in the list of known cartridges\r\n" + g + "x" +
                sep() + "K.PRM,\"out/new" + sep() + "x" + sep() + known.cartridge.title +
                ".nes\",\"" + known.cartridge.title + "\"," + known.cartridge.board + "," +
                std::to_string(*known.cartridge.map_no) + ",,converted,\r\n");
}

// --all --fix repairs every image as --fix alone does, in place; into
// another folder the originals stay as they were and an image already right
// is copied.
TEST_F(collection, every_image_repaired_as_fix_alone_repairs_it) {
  const listed_set known = pick_listed([](const known_cartridge& c, std::int64_t chr) {
    return c.map_no && *c.map_no == 4 && chr > 0;
  });
  const std::string wrong = header(static_cast<std::uint8_t>(known.prg.size() / 16384),
                                   static_cast<std::uint8_t>(known.chr.size() / 8192), 0x30, 0) +
                            known.prg + known.chr;
  write_files({{"old/a.nes", wrong}, {"old/deep/B.NES", wrong}, {"old/c.txt", "x"}});
  ASSERT_EQ(run({"--fix", "old/a.nes"}).status, 0);
  const std::string repaired = read_file("old/a.nes");
  write_file("old/a.nes", wrong);
  const names before = folder_contents();

  const run_result into = run({"--all", "--fix", "--to", "fixed", "old"});
  EXPECT_EQ(into.status, 0) << into.out;
  EXPECT_EQ(read_file("old/a.nes"), wrong);
  EXPECT_TRUE(read_file("fixed/a.nes") == repaired);
  EXPECT_TRUE(read_file("fixed/deep/B.NES") == repaired);

  const run_result in_place = run({"--all", "--fix", "old"});
  const std::string o = "old" + sep();
  const std::string said =
      " (" + known.cartridge.title + ", board " + known.cartridge.board + ", map-no 4)\n";
  EXPECT_EQ(lines(in_place.out),
            text(o + "a.nes: fixed" + said + o + "deep" + sep() + "B.NES: fixed" + said +
                 "\n2 images: 2 repaired, 0 already right, 0 failed\n"));
  EXPECT_TRUE(read_file("old/a.nes") == repaired);
  EXPECT_TRUE(read_file("old/deep/B.NES") == repaired);
  // Now right, each is copied as it stands.
  const run_result copied = run({"--all", "--fix", "--to", "again", "old"});
  EXPECT_EQ(copied.status, 0);
  EXPECT_NE(copied.out.find("a.nes: already right, copied into again" + sep() + "a.nes"),
            std::string::npos)
      << copied.out;
  EXPECT_TRUE(read_file("again/deep/B.NES") == repaired);
}

// Links: a set reached twice (a link to its parameter file under its own
// name in another folder, a folder linked into the collection twice) is
// converted once, a loop of linked folders ends; a folder that cannot be
// read is listed as failed and the rest go on.
TEST_F(collection, links_loops_and_a_folder_that_cannot_be_read) {
  if (windows()) {
    GTEST_SKIP() << "POSIX links and permissions";
  }
  write_files({{"games/a/one.prm", ""},
               {"games/a/one.prg", data(16 * kib, 1)},
               {"games/c/one.prg", data(16 * kib, 1)},
               {"games/closed/two.prm", ""},
               {"games/closed/two.prg", data(16 * kib, 2)}});
  std::filesystem::create_symlink("../a/one.prm", path("games/c/one.prm"));
  std::filesystem::permissions(path("games/c"), std::filesystem::perms::all);
  std::filesystem::create_directory_symlink("../a", path("games/a/loop"));
  std::filesystem::create_directory_symlink("a", path("games/b"));
  std::filesystem::permissions(path("games/closed"), std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::owner_exec);
  run_options options;
  options.unprivileged = true;
  std::filesystem::permissions(path(""), std::filesystem::perms::all);
  std::filesystem::permissions(path("games"), std::filesystem::perms::all);
  std::filesystem::permissions(path("games/a"), std::filesystem::perms::all);
  const run_result result = run({"--all", "games"}, options);
  std::filesystem::permissions(path("games/closed"), std::filesystem::perms::owner_all);
  EXPECT_EQ(lines(result.out),
            text("games/a/one.prm: failed: map-no:auto not in the list of known cartridges; "
                 "once you know it, convert it alone: trellim games/a/one.prm NUMBER\n"
                 "games/closed/: failed: the folder cannot be read: permission denied\n"
                 "\n2 sets: 0 converted, 0 already there, 2 failed\n"));
  EXPECT_EQ(result.status, 1);
}

// What --all refuses, before it reads a set.
TEST_F(collection, refusals) {
  make_folder("games");
  write_file("file", "x");
  struct row {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<row> rows = {
      {{"--all", "games", "4"}, usage_all()},
      {{"--all"}, usage_all()},
      {{"--titles", "game", "4"},
       banner() + text("--titles, --to and --report are for --all: they name, place and list a "
                       "collection's images \n\n <BR> \n\n")},
      {{"--dry-run", "game", "4"},
       banner() + text("--dry-run is for --all and --fix: a single conversion writes its image or "
                       "nothing \n\n <BR> \n\n")},
      {{"--all", "--fds", "games"},
       banner() + text("--all and --fds not together: --all converts each disk set into its .fds "
                       "itself \n\n <BR> \n\n")},
      {{"--all", "--fix", "--titles", "games"},
       banner() + text("--titles with --all --fix needs --to: a repair in place keeps each image's "
                       "name \n\n <BR> \n\n")},
      {{"--all", "missing"},
       banner() + text("folder:missing cannot be read: not found \n\n <BR> \n\n")},
      {{"--all", "file"},
       banner() + text("folder:file cannot be read: not a folder \n\n <BR> \n\n")},
      {{"--all", "--to", "file", "games"},
       banner() + text("folder:file cannot be made: file is not a folder \n\n <BR> \n\n")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.back());
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, r.out);
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_EQ(folder_contents(), (names{"file", "games/"}));
}

// Ctrl-C (or SIGTERM) while a set is in hand: the set is finished, the
// report written with a row for each set done, the summary says so, and
// the process ends as the signal ends it; a run again does the rest.
TEST_F(collection, an_interrupted_run_finishes_the_set_in_hand_and_writes_its_report) {
  if (windows()) {
    GTEST_SKIP() << "POSIX signals and pipes";
  }
  // More sets than the lines held for one flush, so that a line goes out,
  // and the run is held writing it, while sets are still to do.
  for (int i = 0; i < 300; ++i) {
    const std::string base = "games/s" + std::to_string(1000 + i);
    write_files({{base + ".prm", ""}, {base + ".prg", data(16, static_cast<unsigned>(i))}});
  }
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    remove_file("report.csv");
    run_options options;
    options.stdout_pipe_size = 4096;
    options.stdout_pipe_full = true;
    const started process = start({"--all", "--report", "report.csv", "games"}, options);
    ASSERT_TRUE(wait_until_held(process.pid));
    ASSERT_EQ(kill(process.pid, signal_number), 0);
    const run_result result = finish(process);
    EXPECT_EQ(result.signal, signal_number);
    const std::string::size_type summary = result.out.find("\n300 sets");
    EXPECT_EQ(summary, std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Interrupted: the sets after the last line are not done"),
              std::string::npos)
        << result.out;
    const std::string written = read_file("report.csv");
    const auto rows = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
    EXPECT_GE(rows, 2U);
    EXPECT_LT(rows, 301U);
  }
  // Nothing but whole reports and the sets' files: no temporary file.
  for (const std::string& name : folder_contents()) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace trellim::testing
