// Black-box tests of --fix: an image made before, with a header broken in
// one of the ways older tools and typed headers break it, comes out as a
// conversion of its set with auto makes it, its data byte for byte; an old
// disk image becomes the .fds that --fds makes from the set; what cannot be
// repaired is refused with nothing changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// What a repair must never lose: a disk image made from a disk file with
// its own header repairs as --fds converts its set; an earlier .fds (which
// may hold saves) is never replaced, nor the image itself where its .fds
// would have its name; a hard link stays one file; a write made while the
// repair runs is never lost; iNES 1.0's own flags stay; a signature whose
// byte 7 has NES 2.0's mark is read as a signature.
TEST_F(fix, a_repair_loses_nothing) {
  const std::string side = plain_side({0, 0, "TST", 2, 300});
  // A disk file with its own header, converted as it is.
  write_file("h1.prm", "HD");
  write_file("h1.dka", with_fds_header(side));
  ASSERT_EQ(run({"--fds", "h1"}).status, 0);
  const std::string fds = read_file("h1.fds");
  remove_file("h1.fds");
  ASSERT_EQ(run({"h1", "0"}).status, 0);
  const run_result headered = run({"--fix", "h1.NES"});
  EXPECT_EQ(headered.status, 0) << headered.out;
  EXPECT_TRUE(read_file("h1.fds") == fds);
  // Again, with the .fds there: the very bytes, already there.
  const run_result again = run({"--fix", "h1.NES"});
  EXPECT_TRUE(again.out.ends_with(text("\nFile : h1.fds  already there  \n"))) << again.out;
  // An earlier .fds of other bytes (a game's saves) stays; the new one
  // goes beside it, and the report says so.
  write_file("h1.fds", "saves");
  const run_result beside = run({"--fix", "h1.NES"});
  EXPECT_EQ(beside.status, 0);
  EXPECT_EQ(read_file("h1.fds"), "saves");
  EXPECT_TRUE(read_file("h1 (2).fds") == fds);
  EXPECT_NE(beside.out.find(text("file : h1.fds kept as it is: another file has that name, so the "
                                 "image goes beside it \n")),
            std::string::npos)
      << beside.out;
  EXPECT_TRUE(beside.out.ends_with(created("h1 (2).fds")));
  // A number or --nes2 for an old disk image, whose .fds has no header,
  // is said to be unused.
  const run_result numbered = run({"--fix", "--nes2", "h1.NES", "3"});
  EXPECT_NE(numbered.out.find(text("size : an old disk image becomes a .fds, which has no iNES "
                                   "header: --nes2 and map-no 3 not used \n")),
            std::string::npos)
      << numbered.out;
  // An old disk image named .fds: its .fds goes beside it.
  write_file("old.fds", read_file("h1.NES"));
  const run_result named = run({"--fix", "old.fds"});
  EXPECT_EQ(named.status, 0) << named.out;
  EXPECT_TRUE(read_file("old (2).fds") == fds);
  EXPECT_NE(named.out.find(text("file : old.fds kept as it is: it is the image itself, so its .fds "
                                "goes beside it \n")),
            std::string::npos)
      << named.out;

  const listed_set set = listed_cartridge(false);
  const made images = convert(set);
  std::string broken = images.ines;
  set_mapper(broken, 0);
  // A hard link: both names still lead to one file, the repaired one.
  write_file("hl1.nes", broken);
  if (!windows()) {
    std::filesystem::create_hard_link(path("hl1.nes"), path("hl2.nes"));
    EXPECT_EQ(run({"--fix", "hl1.nes"}).status, 0);
    EXPECT_TRUE(read_file("hl2.nes") == images.ines);
    EXPECT_EQ(std::filesystem::hard_link_count(path("hl1.nes")), 2U);
  }
  // "(c)Ninja!": byte 7 has NES 2.0's mark by chance; the image is whole.
  std::string ninja = images.ines;
  ninja.replace(7, 9, "(c)Ninja!");
  write_file("ninja.nes", ninja);
  const run_result signed_ = run({"--fix", "ninja.nes"});
  EXPECT_EQ(signed_.status, 0) << signed_.out;
  EXPECT_TRUE(read_file("ninja.nes") == images.ines);
  // A Vs. System dump's header, which iNES 1.0 defines, with work RAM and
  // PAL: already right for its number.
  const std::string vs = std::string("NES\x1A\x04\x04\x48\x01\x01\x01", 10) + std::string(6, '\0') +
                         data(4 * 16384 + 4 * 8192, 7);
  write_file("vs.nes", vs);
  const run_result kept = run({"--fix", "vs.nes", "4"});
  EXPECT_EQ(kept.status, 0) << kept.out;
  EXPECT_TRUE(kept.out.ends_with(already_right("vs.nes"))) << kept.out;
  EXPECT_TRUE(read_file("vs.nes") == vs);
  // An unknown NES 2.0 image given another number: its old submapper, of
  // the old number, goes.
  std::string nes2 = std::string("NES\x1A\x02\x01\x40\x08\x30", 9) + std::string(7, '\0') +
                     data(2 * 16384 + 8192, 8);
  write_file("sub.nes", nes2);
  ASSERT_EQ(run({"--fix", "sub.nes", "5"}).status, 0);
  EXPECT_EQ(read_file("sub.nes").substr(6, 3), std::string("\x50\x08\x00", 3));
  EXPECT_EQ(run({"--fix"}).out, usage_fix());
}

// A write that another program makes to the image while the repair runs is
// never lost: the run, held as it prints its report, finds the image
// changed when it goes on, and writes nothing.
TEST_F(fix, an_image_changed_while_it_is_repaired_is_left_as_it_stands) {
  if (windows()) {
    GTEST_SKIP() << "POSIX pipes";
  }
  const listed_set set = listed_cartridge(false);
  const made images = convert(set);
  std::string broken = images.ines;
  set_mapper(broken, 0);
  write_file("game.nes", broken);
  run_options options;
  options.stdout_pipe_size = 4096;
  options.stdout_pipe_full = true;
  const started process = start({"--fix", "game.nes"}, options);
  ASSERT_TRUE(wait_until_held(process.pid));
  write_file("game.nes", broken + "appended by another program");
  const run_result result = finish(process);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(
      result.out.ends_with(text("file:game.nes changed while trellim read it: nothing was "
                                "written to it \n\n <BR> \n\n")))
      << result.out;
  EXPECT_TRUE(read_file("game.nes") == broken + "appended by another program");
}

// An image that cannot be written in place is said to be, with what to do,
// and stays as it was; so do a folder and data no header makes load.
TEST_F(fix, what_stops_a_repair_in_place_is_said) {
  const listed_set set = listed_cartridge(false);
  const made images = convert(set);
  std::string broken = images.ines;
  set_mapper(broken, 0);
  write_file("game.nes", broken);
  if (!windows()) {
    std::filesystem::permissions(path("game.nes"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
    std::filesystem::permissions(path(""), std::filesystem::perms::all);
    run_options options;
    options.unprivileged = true;
    const run_result read_only = run({"--fix", "game.nes"}, options);
    EXPECT_EQ(read_only.status, 1);
    EXPECT_TRUE(read_only.out.ends_with(
        text("file:game.nes is read-only: nothing was written to it \n\n <BR> \n\n")))
        << read_only.out;
    if (!launched()) {
      EXPECT_EQ(read_only.err,
                text("trellim: make game.nes writable, then run the same command again; or write "
                     "repaired copies elsewhere, leaving the images as they are: trellim --all "
                     "--fix --to FOLDER FOLDER_OF_IMAGES\n"));
    }
    EXPECT_TRUE(read_file("game.nes") == broken);
  }
  make_folder("images");
  const run_result folder = run({"--fix", "images"});
  EXPECT_EQ(folder.out, banner() + text("file:images is a folder \n\n <BR> \n\n"));
  EXPECT_EQ(folder.status, 1);
  // No program data: nothing an emulator runs, so not "Fixed".
  write_file("empty.nes", header(0, 1, 0, 0) + data(8192, 3));
  const run_result empty = run({"--fix", "empty.nes", "0"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(
      empty.out.ends_with(text("file:empty.nes holds no program data: no header makes it "
                               "load \n\n <BR> \n\n\nFile : empty.nes  not fixed  \n")))
      << empty.out;
  // A .fds is no iNES image, and is said to be one already.
  write_file("disk.fds", with_fds_header(plain_side({})));
  const run_result fds = run({"--fix", "disk.fds"});
  EXPECT_TRUE(
      fds.out.ends_with(text("file:disk.fds is not an iNES image: it is a disk image (.fds) "
                             "already, which emulators load as it is \n\n <BR> \n\n")))
      << fds.out;
}

// Several images in one run, each with its report and a summary; a dry
// run says every change and writes nothing; a number the lists know
// otherwise is said in the report; an image given as a set is pointed to
// --fix.
TEST_F(fix, several_images_a_dry_run_and_a_number_the_lists_contradict) {
  const listed_set set = listed_cartridge(false);
  const made images = convert(set);
  std::string broken = images.ines;
  set_mapper(broken, 0);
  write_file("a.nes", broken);
  write_file("b.nes", images.ines);
  write_file("c.nes", "no image");
  const run_result dry = run({"--dry-run", "--fix", "a.nes"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_TRUE(
      dry.out.ends_with(text("\nFile : a.nes  would be fixed (a dry run: nothing written)  \n")))
      << dry.out;
  EXPECT_TRUE(read_file("a.nes") == broken);
  const run_result several = run({"--fix", "a.nes", "b.nes", "c.nes"});
  EXPECT_EQ(several.status, 1);
  EXPECT_TRUE(several.out.ends_with(text("\n3 images: 1 repaired, 1 already right, 1 failed\n")))
      << several.out;
  EXPECT_NE(several.out.find(fixed("a.nes")), std::string::npos);
  EXPECT_NE(several.out.find(already_right("b.nes")), std::string::npos);
  EXPECT_TRUE(read_file("a.nes") == images.ines);
  EXPECT_EQ(run({"--fix", "a.nes", "b.nes", "4"}).out,
            banner() + text("map-no:4 with more than one image: a number is for one image; several "
                            "take auto \n\n <BR> \n\n"));
  // A number the lists know otherwise, in the report.
  const int other = *set.cartridge.map_no == 1 ? 2 : 1;
  const run_result numbered = run({"--fix", "b.nes", std::to_string(other)});
  EXPECT_NE(numbered.out.find(text("map-no : " + std::to_string(other) +
                                   " given; the lists have this image as " + set.cartridge.title +
                                   ", map-no " + std::to_string(*set.cartridge.map_no) + " \n")),
            std::string::npos)
      << numbered.out;
  // An image given as a set.
  const run_result as_set = run({"b.nes", "auto"});
  EXPECT_EQ(as_set.status, 1);
  if (!launched()) {
    EXPECT_EQ(as_set.err, text("trellim: b.nes is an image made before, not a set: trellim --fix "
                               "b.nes repairs its header\n"));
  }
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
      // Like a set's run, a refused auto ends with the file's last line.
      {"no list knows it, auto",
       {"--fix", "old.nes"},
       unknown,
       report("old.nes", static_cast<long long>(unknown.size())) + auto_not_known() +
           text("\nFile : old.nes  not fixed  \n")},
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
