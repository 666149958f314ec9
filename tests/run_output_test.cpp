// Black-box tests of the output and its replacement: what stands at the
// output's name, the folder it goes to, and the permissions, owner and links
// an earlier output keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "conversion.h"

namespace trellim::testing {
namespace {

TEST_F(conversion, an_earlier_output_is_replaced) {
  cartridge("H", 100, 50);
  write_file("game.NES", std::string(100000, 'o'));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
  EXPECT_EQ(folder_contents(), (names{"game.NES", "game.chr", "game.prg", "game.prm"}));
}

// Where the file system refuses unnamed files, the new output is a named
// temporary file in the output's folder: a run that succeeds renames it onto
// the output's name, replacing an earlier output or the file a symbolic link
// points to, and leaves nothing else behind.
TEST_F(conversion, the_named_temporary_file_is_renamed_into_place_and_leaves_nothing) {
  if (windows()) {
    GTEST_SKIP() << "the Windows build always writes a named temporary file; every test tries it";
  }
  struct row {
    const char* what;
    std::string earlier;  // the earlier output, or none
    bool linked;          // game.NES is a symbolic link to target.NES
  };
  const row rows[] = {
      {"no earlier output", "", false},
      {"an earlier output", std::string(100000, 'o'), false},
      {"a symbolic link to the earlier output", "earlier output", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    cartridge("H", 100, 50);
    names expected = {"game.NES", "game.chr", "game.prg", "game.prm"};
    if (r.linked) {
      write_file("target.NES", r.earlier);
      std::filesystem::create_symlink("target.NES", path("game.NES"));
      expected.push_back("target.NES");
    } else if (!r.earlier.empty()) {
      write_file("game.NES", r.earlier);
    }
    run_options options;
    options.no_unnamed_files = true;
    const run_result result = run({"game", "0"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              banner() + report("game.prg", 100) + report("game.chr", 50) + created("game.NES"));
    EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
    EXPECT_EQ(std::filesystem::is_symlink(path("game.NES")), r.linked);
    EXPECT_EQ(folder_contents(), expected);
  }
}

TEST_F(conversion, an_output_blocked_by_a_folder_ends_the_run_before_any_copy) {
  cartridge("H", 100, 50);
  make_folder("game.NES");
  write_file("game.NES/keep", "inside");
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(),
            (names{"game.NES/", "game.NES/keep", "game.chr", "game.prg", "game.prm"}));
}

// What stands at the output's name and is not a regular file, or is one of
// the set's own files, is never replaced: the run ends before any copy with
// the output's message, and the thing itself is left exactly as it was.
TEST_F(conversion, an_output_that_is_not_a_file_or_is_an_input_is_left_alone) {
  enum class kind {
    named_pipe,
    link_to_named_pipe,
    link_to_null_device,
    device_node,  // made with mknod, which needs the superuser
    socket,
    link_to,       // a symbolic link to `input`
    hard_link_to,  // another name of `input`
  };
  struct row {
    const char* what;
    std::string prm;
    kind made_as;
    std::string input;
    bool posix_only;
  };
  const std::vector<row> rows = {
      {"a named pipe", "H", kind::named_pipe, "", true},
      {"a link to a named pipe", "H", kind::link_to_named_pipe, "", true},
      {"a link to /dev/null", "H", kind::link_to_null_device, "", true},
      {"a device node", "H", kind::device_node, "", true},
      {"a socket", "H", kind::socket, "", true},
      {"a link to the program data", "H", kind::link_to, "game.prg", true},
      {"a link to the parameter file", "H", kind::link_to, "game.prm", true},
      {"a link to the character data", "H", kind::link_to, "game.chr", true},
      {"a link to disk file B", "xD", kind::link_to, "game.dkb", true},
      {"a hard link to the program data", "H", kind::hard_link_to, "game.prg", false},
      {"a hard link to the parameter file", "H", kind::hard_link_to, "game.prm", false},
      {"a hard link to disk file A", "xD", kind::hard_link_to, "game.dka", false},
  };
  namespace fs = std::filesystem;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.posix_only && windows()) {
      continue;
    }
    clear_folder();
    write_file("game.prm", r.prm);
    write_file("game.prg", data(100, 1));
    write_file("game.chr", data(50, 2));
    write_file("game.dka", data(30, 3));
    write_file("game.dkb", data(40, 4));
    const std::string nes = path("game.NES");
    switch (r.made_as) {
      case kind::named_pipe:
        ASSERT_EQ(mkfifo(nes.c_str(), 0666), 0);
        break;
      case kind::link_to_named_pipe:
        ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
        fs::create_symlink("pipe", nes);
        break;
      case kind::link_to_null_device:
        fs::create_symlink("/dev/null", nes);
        break;
      case kind::device_node:
        // The null device's numbers: harmless if it were ever written.
        if (mknod(nes.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
          std::cout << "skipped, mknod is refused here: " << r.what << '\n';
          continue;
        }
        break;
      case kind::socket:
        bind_socket(nes);
        break;
      case kind::link_to:
        fs::create_symlink(r.input, nes);
        break;
      case kind::hard_link_to:
        fs::create_hard_link(path(r.input), nes);
        break;
    }
    struct stat before_info {};
    ASSERT_EQ(lstat(nes.c_str(), &before_info), 0);
    const names before = folder_contents();
    const run_result result = run({"game", "0"});
    EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(folder_contents(), before);
    struct stat after_info {};
    ASSERT_EQ(lstat(nes.c_str(), &after_info), 0);
    EXPECT_EQ(after_info.st_ino, before_info.st_ino);
    EXPECT_EQ(after_info.st_mode, before_info.st_mode);
    EXPECT_EQ(read_file("game.prm"), r.prm);
    EXPECT_TRUE(read_file("game.prg") == data(100, 1));
    EXPECT_TRUE(read_file("game.chr") == data(50, 2));
    EXPECT_TRUE(read_file("game.dka") == data(30, 3));
    EXPECT_TRUE(read_file("game.dkb") == data(40, 4));
  }
}

// Windows: an earlier image that another program holds open (an emulator
// that has it loaded) cannot be replaced. It stays as it was, and standard
// error says why and what to do.
TEST_F(conversion, an_earlier_output_held_open_by_another_program_is_said) {
  if (!windows()) {
    GTEST_SKIP() << "a POSIX system replaces a file that another program holds open";
  }
  const std::string holder =
      (std::filesystem::absolute(converter_binary()).parent_path() / "trellim_hold_file.exe")
          .string();
  const char* const launcher_setting = std::getenv("TRELLIM_LAUNCHER");
  const std::string launcher = launcher_setting != nullptr ? launcher_setting : TRELLIM_LAUNCHER;
  write_file("game.prm", "H");
  write_file("game.prg", data(16 * kib, 1));
  write_file("game.NES", "earlier output");
  const std::string said = path("../held.txt");
  // NOLINTNEXTLINE(cert-env33-c): the test runs a program of its own, as a player's emulator runs.
  std::FILE* const held = popen(
      ("cd '" + path("") + "' && exec " + launcher + " '" + holder + "' game.NES > '" + said + "'")
          .c_str(),
      "w");
  ASSERT_NE(held, nullptr);
  for (int tries = 0; tries < 600 && !exists("../held.txt"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string printed;
  for (int tries = 0; tries < 600 && printed.find("held") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    printed = read_file("../held.txt");
  }
  ASSERT_NE(printed.find("held"), std::string::npos);
  const run_result result = run({"game", "0"});
  (void)pclose(held);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(cannot_be_created("game.NES"))) << result.out;
  // Wine may say things of its own on standard error.
  EXPECT_NE(
      result.err.find(text(
          "trellim: game.NES is open in another program, which keeps it from being replaced (a "
          "sharing violation): close it there, an emulator that has it loaded say, then run "
          "trellim again; the earlier game.NES is as it was\n")),
      std::string::npos)
      << result.err;
  EXPECT_EQ(read_file("game.NES"), "earlier output");
}

TEST_F(conversion, an_output_folder_that_cannot_be_written) {
  if (windows()) {
    GTEST_SKIP() << "needs POSIX permissions";
  }
  make_folder("sub");
  write_file("sub/game.prm", "H");
  write_file("sub/game.prg", data(100, 1));
  write_file("sub/game.chr", data(50, 2));
  namespace fs = std::filesystem;
  const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
  for (const std::string& folder : {path("../"), path(""), path("sub")}) {
    fs::permissions(folder, read_and_enter);
  }
  for (const char* file : {"sub/game.prm", "sub/game.prg", "sub/game.chr"}) {
    fs::permissions(path(file),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  run_options options;
  options.unprivileged = true;
  const run_result result = run({"sub/game", "0"}, options);
  EXPECT_EQ(result.out, banner() + cannot_be_created("sub/game.NES"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(folder_contents(), (names{"sub/", "sub/game.chr", "sub/game.prg", "sub/game.prm"}));
}

TEST_F(conversion, the_output_gets_the_permissions_of_a_new_file) {
  if (windows()) {
    GTEST_SKIP() << "POSIX permissions";
  }
  cartridge("H", 100, 50);
  for (const int mask : {022, 077, 0}) {
    std::filesystem::remove(path("game.NES"));
    run_options options;
    options.umask = mask;
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    const auto perms = std::filesystem::status(path("game.NES")).permissions();
    EXPECT_EQ(static_cast<int>(perms), 0666 & ~mask) << std::oct << mask;
  }
}

TEST_F(conversion, an_earlier_output_keeps_its_permission_bits_and_owner) {
  if (windows()) {
    GTEST_SKIP() << "POSIX permissions and owners";
  }
  cartridge("H", 100, 50);
  for (const mode_t mode : {0600U, 0640U, 0604U}) {
    SCOPED_TRACE(mode);
    write_file("game.NES", "earlier output");
    ASSERT_EQ(chmod(path("game.NES").c_str(), mode), 0);
    // The superuser may set the owner; the test then runs as one.
    const bool set_owner = geteuid() == 0;
    if (set_owner) {
      ASSERT_EQ(chown(path("game.NES").c_str(), 65534, 65534), 0);
    }
    run_options options;
    options.umask = 022;
    ASSERT_EQ(run({"game", "0"}, options).status, 0);
    struct stat info {};
    ASSERT_EQ(lstat(path("game.NES").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777U, mode);
    if (set_owner) {
      EXPECT_EQ(info.st_uid, 65534U);
      EXPECT_EQ(info.st_gid, 65534U);
    }
    EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
  }
}

TEST_F(conversion, a_symbolic_link_at_the_output_stays_and_the_file_it_points_to_is_replaced) {
  if (windows()) {
    GTEST_SKIP() << "POSIX symbolic links";
  }
  cartridge("H", 100, 50);
  make_folder("roms");
  write_file("roms/game.nes", "earlier output");
  std::filesystem::create_symlink("roms/game.nes", path("game.NES"));
  const run_result result = run({"game", "0"});
  EXPECT_EQ(result.out,
            banner() + report("game.prg", 100) + report("game.chr", 50) + created("game.NES"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(std::filesystem::read_symlink(path("game.NES")), "roms/game.nes");
  EXPECT_TRUE(read_file("roms/game.nes") == game_nes(1, 100, 50));
  EXPECT_EQ(folder_contents(),
            (names{"game.NES", "game.chr", "game.prg", "game.prm", "roms/", "roms/game.nes"}));
}

// An earlier output that the caller could not write in place is left as it
// is, and the run says so before any report line. The folder itself may be
// written by anyone, so only the file's own permissions can stop the run.
TEST_F(conversion, an_earlier_output_the_caller_may_not_write_is_not_replaced) {
  struct row {
    const char* what;
    mode_t mode;
    bool owned_by_nobody;  // else by the test's user
    bool unprivileged;
    bool needs_superuser;  // to give the file away or to write it regardless
    bool posix_only;
    bool replaced;
  };
  // On Windows the first row is the read-only attribute.
  const std::vector<row> rows = {
      {"read-only, the caller's own", 0444, true, true, false, false, false},
      {"someone else's, without write permission for others", 0644, false, true, true, true, false},
      {"read-only, the superuser, who may write it", 0444, false, false, true, true, true},
      {"the caller's own and writable", 0644, true, true, false, false, true},
  };
  const bool superuser = !windows() && geteuid() == 0;
  namespace fs = std::filesystem;
  cartridge("H", 100, 50);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if ((r.needs_superuser && !superuser) || (r.posix_only && windows())) {
      continue;
    }
    fs::permissions(path(""), fs::perms::all);
    fs::remove(path("game.NES"));
    write_file("game.NES", "earlier output");
    if (superuser && r.owned_by_nobody) {
      ASSERT_EQ(chown(path("game.NES").c_str(), 65534, 65534), 0);
    }
    fs::permissions(path("game.NES"), static_cast<fs::perms>(r.mode));
    const names before = folder_contents();
    run_options options;
    options.unprivileged = r.unprivileged && !windows();
    const run_result result = run({"game", "0"}, options);
    if (r.replaced) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(read_file("game.NES") == game_nes(1, 100, 50));
      EXPECT_EQ(fs::status(path("game.NES")).permissions(), static_cast<fs::perms>(r.mode));
    } else {
      EXPECT_EQ(result.out, banner() + cannot_be_created("game.NES"));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(read_file("game.NES"), "earlier output");
      EXPECT_EQ(folder_contents(), before);
    }
    fs::permissions(path("game.NES"), fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace trellim::testing
