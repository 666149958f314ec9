#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
    ASSERT_TRUE(output.create_beside(path("game.NES")));
    ASSERT_EQ(std::fputs("new", output.stream()), 1);
    // Until the commit, the earlier output stands as it was.
    EXPECT_EQ(read("game.NES"), "old contents");
    ASSERT_TRUE(output.close());
    ASSERT_TRUE(output.commit(path("game.NES")));
  }
  EXPECT_EQ(read("game.NES"), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
}

TEST_F(output_file_test, an_output_never_committed_leaves_nothing_behind) {
  write("game.NES", "old contents");
  {
    output_file output;
    ASSERT_TRUE(output.create_beside(path("game.NES")));
    ASSERT_EQ(std::fputs("partial", output.stream()), 1);
    EXPECT_EQ(names().size(), 2U);
  }
  EXPECT_EQ(read("game.NES"), "old contents");
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
}

TEST_F(output_file_test, a_failed_commit_removes_the_temporary_file) {
  fs::create_directory(path("game.NES"));
  {
    output_file output;
    ASSERT_TRUE(output.create_beside(path("game.NES")));
    ASSERT_TRUE(output.close());
    EXPECT_FALSE(output.commit(path("game.NES")));
  }
  EXPECT_EQ(names(), std::vector<std::string>{"game.NES"});
  EXPECT_TRUE(fs::is_directory(path("game.NES")));
}

TEST_F(output_file_test, never_opens_or_follows_an_existing_name) {
  // A file and a symbolic link stand where this process's first two
  // temporary names would be; both are passed over untouched.
  write(first_temp_name(), "someone else's");
  write("target", "not to be touched");
  fs::create_symlink(path("target"), path(".trellim-" + std::to_string(getpid()) + "-1.tmp"));
  {
    output_file output;
    ASSERT_TRUE(output.create_beside(path("game.NES")));
    ASSERT_EQ(std::fputs("new", output.stream()), 1);
    ASSERT_TRUE(output.close());
    ASSERT_TRUE(output.commit(path("game.NES")));
  }
  EXPECT_EQ(read(first_temp_name()), "someone else's");
  EXPECT_EQ(read("target"), "not to be touched");
  EXPECT_EQ(read("game.NES"), "new");
}

TEST_F(output_file_test, fails_where_no_file_can_be_created) {
  output_file output;
  EXPECT_FALSE(output.create_beside(path("missing/game.NES")));
  EXPECT_TRUE(names().empty());
}

TEST_F(output_file_test, the_finished_file_gets_the_permissions_of_a_new_file) {
  for (const mode_t mask : {022U, 077U, 0U}) {
    const mode_t saved = umask(mask);
    {
      output_file output;
      ASSERT_TRUE(output.create_beside(path("game.NES")));
      ASSERT_TRUE(output.close());
      ASSERT_TRUE(output.commit(path("game.NES")));
    }
    umask(saved);
    struct stat info {};
    ASSERT_EQ(stat(path("game.NES").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0666U & ~mask) << std::oct << mask;
  }
}

}  // namespace
}  // namespace trellim
