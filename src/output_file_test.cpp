#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trellim {
namespace {

namespace fs = std::filesystem;

class output_file_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trellim-output-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  [[nodiscard]] std::string path(const std::string& name) const { return folder_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string read(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    std::transform(
        fs::directory_iterator(folder_), fs::directory_iterator(), std::back_inserter(found),
        [](const fs::directory_entry& entry) { return entry.path().filename().string(); });
    std::sort(found.begin(), found.end());
    return found;
  }
  // The name of the first temporary file this process would try.
  [[nodiscard]] static std::string first_temp_name() {
    return ".trellim-" + std::to_string(getpid()) + "-0.tmp";
  }

  std::string folder_;
};

TEST_F(output_file_test, commit_replaces_an_earlier_output_in_one_step) {
  write("game.NES", "old contents");
  {
    output_file output;
    ASSERT_TRUE(output.create_for(path("game.NES"), {}));
    ASSERT_EQ(std::fputs("new", output.stream()), 1);
    // Until the commit, the earlier output stands as it was.
    EXPECT_EQ(read("game.NES"), "old contents");
    ASSERT_TRUE(output.close());
    ASSERT_TRUE(output.commit());
  }
  EXPECT_EQ(read("game.NES"), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
}

TEST_F(output_file_test, an_output_never_committed_leaves_nothing_behind) {
  write("game.NES", "old contents");
  {
    output_file output;
    ASSERT_TRUE(output.create_for(path("game.NES"), {}));
    ASSERT_EQ(std::fputs("partial", output.stream()), 1);
#ifdef __linux__
    // The new file has no name while it is written, so a run killed here
    // leaves nothing.
    EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
#endif
  }
  EXPECT_EQ(read("game.NES"), "old contents");
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
}

TEST_F(output_file_test, a_failed_commit_removes_the_temporary_file) {
  {
    output_file output;
    ASSERT_TRUE(output.create_for(path("game.NES"), {}));
    ASSERT_TRUE(output.close());
    // A folder that is not empty appears at the output's name meanwhile.
    fs::create_directories(path("game.NES/inside"));
    EXPECT_FALSE(output.commit());
  }
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
  EXPECT_TRUE(fs::is_directory(path("game.NES/inside")));
}

TEST_F(output_file_test, refuses_a_folder_and_creates_nothing) {
  fs::create_directory(path("game.NES"));
  output_file output;
  EXPECT_FALSE(output.create_for(path("game.NES"), {}));
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
}

TEST_F(output_file_test, never_opens_or_follows_an_existing_name) {
  // A file and a symbolic link stand where this process's first two
  // temporary names would be; both are passed over untouched. An earlier
  // output makes the new file take a temporary name before it replaces it.
  write("game.NES", "old contents");
  write(first_temp_name(), "someone else's");
  write("target", "not to be touched");
  fs::create_symlink(path("target"), path(".trellim-" + std::to_string(getpid()) + "-1.tmp"));
  {
    output_file output;
    ASSERT_TRUE(output.create_for(path("game.NES"), {}));
    ASSERT_EQ(std::fputs("new", output.stream()), 1);
    ASSERT_TRUE(output.close());
    ASSERT_TRUE(output.commit());
  }
  EXPECT_EQ(read(first_temp_name()), "someone else's");
  EXPECT_EQ(read("target"), "not to be touched");
  EXPECT_EQ(read("game.NES"), "new");
}

// What stands at the output's name and must never be replaced: the new file
// is not even made.
TEST_F(output_file_test, refuses_what_is_not_a_regular_file) {
  struct row {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const std::vector<row> rows = {
      {"a folder", [](const std::string& name) { fs::create_directory(name); }},
      {"a named pipe", [](const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0666), 0); }},
      {"a link to a device",
       [](const std::string& name) { fs::create_symlink("/dev/null", name); }},
      {"a link to a named pipe",
       [this](const std::string& name) {
         ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
         fs::create_symlink("pipe", name);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    r.make(path("game.NES"));
    const std::vector<std::string> before = names();
    output_file output;
    EXPECT_FALSE(output.create_for(path("game.NES"), {}));
    EXPECT_EQ(names(), before);
  }
}

TEST_F(output_file_test, refuses_to_replace_an_input) {
  write("game.prg", "program data");
  std::FILE* const input = std::fopen(path("game.prg").c_str(), "rb");
  ASSERT_NE(input, nullptr);
  const std::optional<platform::file_identity> identity = platform::identify(input);
  ASSERT_TRUE(identity);
  // The input reached through a symbolic link, and through a hard link.
  fs::create_symlink("game.prg", path("game.NES"));
  fs::create_hard_link(path("game.prg"), path("other.NES"));
  for (const char* output_name : {"game.NES", "other.NES"}) {
    output_file output;
    EXPECT_FALSE(output.create_for(path(output_name), {platform::file_identity{}, *identity}))
        << output_name;
  }
  // Another file is replaced as usual.
  output_file output;
  EXPECT_TRUE(output.create_for(path("game.NES"), {platform::file_identity{}}));
  (void)std::fclose(input);
  EXPECT_EQ(read("game.prg"), "program data");
}

TEST_F(output_file_test, fails_where_no_file_can_be_created) {
  output_file output;
  EXPECT_FALSE(output.create_for(path("missing/game.NES"), {}));
  EXPECT_TRUE(names().empty());
}

TEST_F(output_file_test, the_finished_file_gets_the_permissions_of_a_new_file) {
  for (const mode_t mask : {022U, 077U, 0U}) {
    fs::remove(path("game.NES"));
    const mode_t saved = umask(mask);
    {
      output_file output;
      ASSERT_TRUE(output.create_for(path("game.NES"), {}));
      ASSERT_TRUE(output.close());
      ASSERT_TRUE(output.commit());
    }
    umask(saved);
    struct stat info {};
    ASSERT_EQ(stat(path("game.NES").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0666U & ~mask) << std::oct << mask;
  }
}

// Symbolic links are followed to the file they end at, which is replaced in
// its own folder, and the links stay as they were.
TEST_F(output_file_test, replaces_the_file_that_symbolic_links_end_at) {
  struct row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string replaced;                                    // the file written
  };
  const std::vector<row> rows = {
      {"a relative link into another folder", {{"game.NES", "roms/game.nes"}}, "roms/game.nes"},
      {"an absolute link", {{"game.NES", "ABSOLUTE"}}, "roms/game.nes"},
      {"a chain of two links",
       {{"game.NES", "roms/link.nes"}, {"roms/link.nes", "game.nes"}},
       "roms/game.nes"},
      {"a link to a file that does not exist yet", {{"game.NES", "roms/new.nes"}}, "roms/new.nes"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(folder_);
    fs::create_directories(path("roms"));
    write("roms/game.nes", "old contents");
    for (const auto& [name, target] : r.links) {
      fs::create_symlink(target == "ABSOLUTE" ? path("roms/game.nes") : target, path(name));
    }
    {
      output_file output;
      ASSERT_TRUE(output.create_for(path("game.NES"), {}));
      ASSERT_EQ(std::fputs("new", output.stream()), 1);
      ASSERT_TRUE(output.close());
      ASSERT_TRUE(output.commit());
    }
    EXPECT_EQ(read(r.replaced), "new");
    for (const auto& link : r.links) {
      EXPECT_TRUE(fs::is_symlink(path(link.first))) << link.first;
    }
    // Nothing else was left in either folder: the links, the folder, the
    // earlier file and the one written when it is another.
    const auto entries = std::distance(fs::recursive_directory_iterator(folder_),
                                       fs::recursive_directory_iterator());
    EXPECT_EQ(static_cast<std::size_t>(entries),
              r.links.size() + (r.replaced == "roms/game.nes" ? 2 : 3));
  }
}

TEST_F(output_file_test, refuses_a_loop_of_symbolic_links) {
  fs::create_symlink("b.NES", path("game.NES"));
  fs::create_symlink("game.NES", path("b.NES"));
  output_file output;
  EXPECT_FALSE(output.create_for(path("game.NES"), {}));
  EXPECT_EQ(names(), (std::vector<std::string>{"b.NES", "game.NES"}));
}

TEST_F(output_file_test, an_earlier_file_keeps_its_permission_bits_and_owner) {
  // Bits that the umask would take away are kept too.
  const mode_t saved = umask(077);
  for (const mode_t mode : {0600U, 0640U, 0444U, 0755U, 0604U}) {
    write("game.NES", "old contents");
    ASSERT_EQ(chmod(path("game.NES").c_str(), mode), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path("game.NES").c_str(), 65534, 65534), 0);
    }
    {
      output_file output;
      ASSERT_TRUE(output.create_for(path("game.NES"), {}));
      ASSERT_TRUE(output.close());
      ASSERT_TRUE(output.commit());
    }
    struct stat info {};
    ASSERT_EQ(stat(path("game.NES").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777U, mode) << std::oct << mode;
    if (geteuid() == 0) {
      EXPECT_EQ(info.st_uid, 65534U);
      EXPECT_EQ(info.st_gid, 65534U);
    }
    EXPECT_EQ(read("game.NES"), "");
  }
  umask(saved);
}

}  // namespace
}  // namespace trellim
