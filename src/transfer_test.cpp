#include "transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace trellim {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  return bytes;
}

// A temporary stream holding `bytes`, positioned at `position`.
input_file stream_with(const std::string& bytes, long position = 0) {
  input_file stream(std::tmpfile());
  EXPECT_TRUE(stream);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream.get()), bytes.size());
  EXPECT_EQ(std::fseek(stream.get(), position, SEEK_SET), 0);
  return stream;
}

std::string contents(std::FILE* stream) {
  std::string bytes;
  std::rewind(stream);
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

TEST(measure_file, gives_the_size_and_leaves_the_position_at_the_start) {
  for (const std::size_t size : {0UL, 1UL, 16383UL, 1048577UL}) {
    input_file stream = stream_with(pattern(size), 5);
    EXPECT_EQ(measure_file(stream.get()), static_cast<std::int64_t>(size));
    EXPECT_EQ(std::ftell(stream.get()), 0L) << size;
  }
}

TEST(measure_file, fails_where_the_size_cannot_be_taken) {
  // NOLINTNEXTLINE(cert-env33-c): a fixed command, to get a stream that has no size.
  std::FILE* pipe = popen("echo data", "r");
  ASSERT_NE(pipe, nullptr);
  EXPECT_EQ(measure_file(pipe), std::nullopt);
  pclose(pipe);
}

TEST(copy_file_data, copies_whole_files_of_every_size_after_what_is_there) {
  // Sizes around the transfer buffer: smaller, equal, one more, several buffers.
  for (const std::size_t size : {0UL, 1UL, 100UL, copy_buf_size - 1, copy_buf_size,
                                 copy_buf_size + 1, 2 * copy_buf_size + 3}) {
    const std::string bytes = pattern(size);
    input_file output = stream_with("HEAD", 4);
    CaptureStdout();
    EXPECT_TRUE(copy_file_data(stream_with(bytes), "game.prg", output.get())) << size;
    EXPECT_EQ(GetCapturedStdout(),
              "file : game.prg   get_len : " + std::to_string(size) + " byte \n");
    EXPECT_TRUE(contents(output.get()) == "HEAD" + bytes) << size;
  }
}

// With the size measured earlier, the input must still hold exactly that
// many bytes: no more are copied, and a file that changed is a read error.
TEST(copy_file_data, takes_exactly_the_measured_bytes) {
  struct row {
    std::size_t actual;  // what the file holds now
    std::int64_t measured;
    std::size_t copied;
    bool same;
  };
  const row rows[] = {
      {100, 100, 100, true},
      {0, 0, 0, true},
      {copy_buf_size + 1, copy_buf_size + 1, copy_buf_size + 1, true},
      {100, 101, 100, false},                            // shrank
      {0, 100, 0, false},                                // emptied
      {101, 100, 100, false},                            // grew by one byte
      {copy_buf_size * 3, copy_buf_size, copy_buf_size,  // grew by far more
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.actual) + " measured as " + std::to_string(r.measured));
    const std::string bytes = pattern(r.actual);
    input_file output(std::tmpfile());
    CaptureStdout();
    EXPECT_EQ(copy_file_data(stream_with(bytes), "game.prg", output.get(), r.measured), r.same);
    EXPECT_EQ(GetCapturedStdout(), "file : game.prg   get_len : " + std::to_string(r.copied) +
                                       " byte \n" + (r.same ? "" : "Read Error \n"));
    EXPECT_TRUE(contents(output.get()) == bytes.substr(0, r.copied));
  }
}

// A stream on a new, nameless file whose descriptor allows only reading or
// only writing, so that the other direction fails in the system call.
input_file one_way_stream(bool for_reading) {
  char name[] = "/tmp/trellim-transfer-XXXXXX";
  const int created = mkstemp(name);
  EXPECT_GE(created, 0);
  const int fd = open(name, for_reading ? O_RDONLY : O_WRONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(std::remove(name), 0);
  EXPECT_EQ(close(created), 0);
  return input_file(fdopen(fd, for_reading ? "rb" : "wb"));
}

TEST(copy_file_data, reports_a_write_that_comes_up_short) {
  // A stream open for reading only refuses every write.
  input_file read_only = one_way_stream(true);
  ASSERT_TRUE(read_only);
  CaptureStdout();
  EXPECT_FALSE(copy_file_data(stream_with(pattern(100)), "game.chr", read_only.get()));
  EXPECT_EQ(GetCapturedStdout(), "file : game.chr   get_len : 100 byte \nWrite Error \n");
}

TEST(copy_file_data, reports_an_input_that_cannot_be_read) {
  // A stream open for writing only fails its reads.
  input_file write_only = one_way_stream(false);
  ASSERT_TRUE(write_only);
  input_file output(std::tmpfile());
  CaptureStdout();
  EXPECT_FALSE(copy_file_data(std::move(write_only), "game.dka", output.get()));
  EXPECT_EQ(GetCapturedStdout(), "file : game.dka   get_len : 0 byte \nRead Error \n");
}

}  // namespace
}  // namespace trellim
