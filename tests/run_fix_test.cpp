// Black-box tests of --fix: an image made before, with a header broken in
// one of the ways older tools and typed headers break it, comes out as a
// conversion of its set with auto makes it, its data byte for byte; an old
// disk image becomes the .fds that --fds makes from the set; what cannot be
// repaired is refused with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "blackbox.h"
#include "conversion.h"
#include "disk_side_fixture.h"
#include "expected_texts.h"
#include "known_cartridges.h"

namespace trellim::testing {
namespace {

using names = std::vector<std::string>;

// The parameter line of a set whose letters say what the list says of its
// cartridge: 'H' for vertical mirroring, 'N' for four screens, 'E' at
// position 14 for a battery.
std::string prm_for(const known_cartridge& cartridge) {
  std::string line(15, ' ');
  line[0] = cartridge.mirroring == listed_mirroring::vertical      ? 'H'
            : cartridge.mirroring == listed_mirroring::four_screen ? 'N'
                                                                   : 'V';
  if (cartridge.battery) {
    line[14] = 'E';
  }
  return line;
}

class fix : public conversion {
 protected:
  // The images a conversion of `set` gives, with auto and with --nes2 auto.
  struct made {
    std::string ines;
    std::string nes2;
  };
  made convert(const listed_set& set) {
    write_file("game.prm", prm_for(set.cartridge));
    write_file("game.prg", set.prg);
    write_file("game.chr", set.chr);
    made images;
    EXPECT_EQ(run({"game", "auto"}).status, 0);
    images.ines = read_file("game.NES");
    EXPECT_EQ(run({"--nes2", "game", "auto"}).status, 0);
    images.nes2 = read_file("game.NES");
    clear_folder();
    return images;
  }
};

// A listed cartridge whose list says its mirroring, with a number an iNES
// header holds other than 0, whole units of both kinds of data.
listed_set listed_cartridge(bool battery) {
  return pick_listed_sized([battery](const known_cartridge& c, std::int64_t prg, std::int64_t chr) {
    return c.map_no && *c.map_no > 0 && *c.map_no <= 255 && c.battery == battery &&
           c.mirroring != listed_mirroring::not_said && prg % 16384 == 0 && chr % 8192 == 0 &&
           chr > 0 && prg <= 524288;
  });
}

// The header's mapper number as bytes 6 and 7 hold it.
void set_mapper(std::string& image, unsigned map_no) {
  image[6] = static_cast<char>((image[6] & 0x0F) | (map_no & 0x0F) << 4);
  image[7] = static_cast<char>((image[7] & 0x0F) | (map_no & 0xF0));
}

// Each kind of broken header, made from the image auto makes, comes out as
// that image; its data never moves.
TEST_F(fix, a_broken_header_comes_out_as_auto_makes_it) {
  const listed_set set = listed_cartridge(true);
  const made images = convert(set);
  ASSERT_FALSE(images.ines.empty());
  const std::string trainer = data(512, 9);
  struct row {
    const char* what;
    names options;
    std::function<std::string(std::string)> broken;  // from the iNES image
    std::string expected;
  };
  const row rows[] = {
      {"a wrong number",
       {},
       [](std::string image) {
         set_mapper(image, 0);
         return image;
       },
       images.ines},
      // Emulators read byte 7's upper half as the number's.
      {"a signature in bytes 7 to 15",
       {},
       [](std::string image) {
         image.replace(7, 9, "DiskDude!");
         return image;
       },
       images.ines},
      {"lost mirroring and battery bits",
       {},
       [](std::string image) {
         image[6] = static_cast<char>(image[6] & 0xF4);
         return image;
       },
       images.ines},
      // The data is found as a whole, whatever the header counts.
      {"wrong counts",
       {},
       [](std::string image) {
         image[4] = 1;
         image[5] = 0;
         return image;
       },
       images.ines},
      // The trainer stays where it is, and so does the data behind it.
      {"a trainer",
       {},
       [&trainer](std::string image) {
         set_mapper(image, 0);
         image[6] = static_cast<char>(image[6] | 0x04);
         return image.insert(16, trainer);
       },
       [&] {
         std::string expected = images.ines;
         expected[6] = static_cast<char>(expected[6] | 0x04);
         return expected.insert(16, trainer);
       }()},
      {"--nes2 on an iNES image", {"--nes2"}, [](std::string image) { return image; }, images.nes2},
      // A NES 2.0 header stays NES 2.0 without --nes2.
      {"a NES 2.0 image with a wrong number",
       {},
       [&images](const std::string&) {
         std::string image = images.nes2;
         set_mapper(image, 0);
         return image;
       },
       images.nes2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("Old Image.nes", r.broken(images.ines));
    names args = r.options;
    args.insert(args.begin(), "--fix");
    args.push_back("Old Image.nes");
    const run_result result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(read_file("Old Image.nes") == r.expected) << result.out;
    EXPECT_EQ(folder_contents(), names{"Old Image.nes"});
    EXPECT_TRUE(result.out.ends_with(fixed("Old Image.nes")));
  }
}

// The report names the cartridge and each field that changed, old and new;
// an image already right is left as it was and said to be right.
TEST_F(fix, the_report_says_each_change_and_an_image_already_right_is_left_alone) {
  const listed_set set = listed_cartridge(false);
  const made images = convert(set);
  const int map_no = *set.cartridge.map_no;
  std::string broken = images.ines;
  broken.replace(7, 9, "DiskDude!");
  write_file("game.nes", broken);
  const std::string head = banner() + report("game.nes", static_cast<long long>(broken.size())) +
                           known_line(set.cartridge.title, set.cartridge.board, map_no);
  const int read_as = (map_no & 0x0F) | 0x40;  // "D" is 0x44
  const run_result result = run({"--fix", "game.nes"});
  std::string bytes_after;
  for (std::size_t i = 7; i < 16; ++i) {
    static const char digits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(images.ines[i]);
    bytes_after +=
        std::string(bytes_after.empty() ? "" : " ") + digits[byte >> 4] + digits[byte & 15];
  }
  EXPECT_EQ(
      result.out,
      head + header_changed("mapper " + std::to_string(read_as) + " -> " + std::to_string(map_no)) +
          header_changed("bytes 7 to 15 \"DiskDude!\" (44 69 73 6B 44 75 64 65 21) -> " +
                         bytes_after) +
          fixed("game.nes"));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.nes") == images.ines);
  // Again: nothing to change.
  const run_result again = run({"--fix", "game.nes"});
  EXPECT_EQ(again.out, head + header_right() + already_right("game.nes"));
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(read_file("game.nes") == images.ines);
  // Data past what the header counts is kept, and said.
  write_file("game.nes", images.ines + "tail");
  const run_result past = run({"--fix", "game.nes"});
  EXPECT_EQ(past.out, banner() + report("game.nes", static_cast<long long>(broken.size() + 4)) +
                          known_line(set.cartridge.title, set.cartridge.board, map_no) +
                          header_right() + data_past("game.nes", 4) + already_right("game.nes"));
  EXPECT_TRUE(read_file("game.nes") == images.ines + "tail");
}

// A number given is used as a set's would be, with the same advice where
// the list knows better.
TEST_F(fix, a_number_given_is_used_as_for_a_set) {
  const listed_set set = listed_cartridge(false);
  write_file("game.prm", prm_for(set.cartridge));
  write_file("game.prg", set.prg);
  write_file("game.chr", set.chr);
  const run_result from_set = run({"game", "7"});
  const std::string expected = read_file("game.NES");
  const made images = convert(set);
  write_file("old.nes", images.ines);
  const run_result result = run({"--fix", "old.nes", "7"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("old.nes") == expected);
  if (!launched()) {
    EXPECT_EQ(result.err, from_set.err);
  }
}

// A dump that only the list of dumps knows: its number, and the mirroring
// and battery its own header had.
TEST_F(fix, a_dump_only_the_list_of_dumps_knows) {
  const dumped_set set = pick_dump([](const known_dump& d, std::int64_t prg, std::int64_t chr) {
    return d.map_no && *d.map_no > 0 && *d.map_no <= 255 && !d.origin && chr > 0 &&
           prg % 16384 == 0 && chr % 8192 == 0 && prg <= 262144 &&
           d.mirroring != listed_mirroring::four_screen && d.standing == dump_standing::verified;
  });
  std::string line(15, ' ');
  line[0] = set.dump.mirroring == listed_mirroring::vertical ? 'H' : 'V';
  if (set.dump.battery) {
    line[14] = 'E';
  }
  write_file("game.prm", line);
  write_file("game.prg", set.prg);
  write_file("game.chr", set.chr);
  ASSERT_EQ(run({"game", "auto"}).status, 0);
  const std::string expected = read_file("game.NES");
  std::string broken = expected;
  set_mapper(broken, 0);
  broken[6] = static_cast<char>(broken[6] ^ 0x01);
  clear_folder();
  write_file("dump.nes", broken);
  const run_result result = run({"--fix", "dump.nes"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("dump.nes") == expected);
  EXPECT_NE(result.out.find(dump_line(set.dump.name, *set.dump.map_no)), std::string::npos);
}

// An image in the old disk layout, as the default run makes it from a disk
// set, becomes the .fds that --fds makes from the set; the image stays.
TEST_F(fix, an_old_disk_image_becomes_the_fds_of_its_set) {
  write_file("game.prm", "HD");
  write_file("game.dka", plain_side({0, 0, "TST", 2, 300}));
  write_file("game.dkb", qd_side({1, 0, "TST", 1, 500}));
  write_file("game.chr", data(8192, 3));
  ASSERT_EQ(run({"--fds", "game"}).status, 0);
  const std::string fds = read_file("game.fds");
  ASSERT_EQ(run({"game", "0"}).status, 0);
  const std::string old = read_file("game.NES");
  clear_folder();
  write_file("game.NES", old);
  const run_result result = run({"--fix", "game.NES"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(read_file("game.fds") == fds);
  EXPECT_TRUE(read_file("game.NES") == old);
  EXPECT_TRUE(result.out.starts_with(banner() +
                                     report("game.NES", static_cast<long long>(old.size())) +
                                     report("game.NES, side A", 65500)));
  EXPECT_TRUE(result.out.ends_with(created("game.fds")));
  // Sides A and C, B missing: the old image holds two sides one after the
  // other, and their block 1s put them back in their places.
  clear_folder();
  write_file("game.prm", "HD");
  write_file("game.dka", plain_side({0, 0, "TST", 2, 300}));
  write_file("game.dkc", plain_side({0, 1, "TST", 1, 400}));
  ASSERT_EQ(run({"--fds", "game"}).status, 0);
  const std::string gapped_fds = read_file("game.fds");
  ASSERT_EQ(run({"game", "0"}).status, 0);
  const std::string gapped = read_file("game.NES");
  clear_folder();
  write_file("game.NES", gapped);
  const run_result gap = run({"--fix", "game.NES"});
  EXPECT_EQ(gap.status, 0);
  EXPECT_TRUE(read_file("game.fds") == gapped_fds);
}

// Nothing is written and nothing changes when the file cannot be repaired.
TEST_F(fix, what_cannot_be_repaired_is_refused_with_nothing_changed) {
  const std::string unknown = header(2, 1, 0, 0) + data(2 * 16384 + 8192, 4);
  std::string cut_side = header(4, 0, 0, 0) + plain_side({}, 0);
  cut_side.resize(cut_side.size() - 10);
  struct row {
    const char* what;
    names args;
    std::string image;
    std::string expected_out;  // after the banner
  };
  const row rows[] = {
      {"not an iNES image",
       {"--fix", "old.nes"},
       "hello, world, and more",
       report("old.nes", 22) + not_an_image("old.nes", "it does not start with NES and 0x1A")},
      {"shorter than a header",
       {"--fix", "old.nes"},
       "NES\x1A\x01",
       report("old.nes", 5) + not_an_image("old.nes", "it is shorter than the 16-byte header")},
      {"a header that counts more than is there",
       {"--fix", "old.nes"},
       header(2, 1, 0, 0) + data(100, 4),
       report("old.nes", 116) + image_cut_short("old.nes", 40960, 100)},
      {"no list knows it, auto",
       {"--fix", "old.nes"},
       unknown,
       report("old.nes", static_cast<long long>(unknown.size())) + auto_not_known()},
      {"a disk side the reader refuses",
       {"--fix", "old.nes"},
       cut_side,
       report("old.nes", static_cast<long long>(cut_side.size())) +
           not_a_disk_side("old.nes, side A", "block 4 of file 2 runs past the end of the file")},
      {"--fds beside --fix", {"--fix", "--fds", "old.nes"}, unknown, fix_with_fds()},
      {"no such image", {"--fix", "other.nes"}, unknown, not_found("other.nes")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    clear_folder();
    write_file("old.nes", r.image);
    const run_result result = run(r.args);
    EXPECT_EQ(result.out, banner() + r.expected_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(read_file("old.nes") == r.image);
    EXPECT_EQ(folder_contents(), names{"old.nes"});
  }
  clear_folder();
  write_file("old.nes", unknown);
  const run_result result = run({"--fix", "old.nes"});
  if (!launched()) {
    EXPECT_EQ(result.err, advice_give_number("trellim --fix old.nes"));
  }
}

}  // namespace
}  // namespace trellim::testing
