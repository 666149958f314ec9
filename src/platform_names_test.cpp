#include <gtest/gtest.h>

#include <string>

#include "platform.h"

namespace trellim {
namespace {

// Titles of the lists made into names that every system takes as they are
// (the same on Windows and on POSIX), each kept apart from the others.
TEST(platform_names, a_title_becomes_a_name_every_system_takes) {
  struct row {
    const char* title;
    const char* expected;
  };
  const row rows[] = {
      {"Super Mario Bros. 3 (Japan, rev. A)", "Super Mario Bros. 3 (Japan, rev. A).nes"},
      // Windows refuses : / \ | < > ? * and " in a name.
      {"Mission: Impossible (USA)", "Mission - Impossible (USA).nes"},
      {"Super Mario Bros. / Duck Hunt (USA)", "Super Mario Bros. - Duck Hunt (USA).nes"},
      {"A:B\\C|D", "A - B - C - D.nes"},
      {"Tonjan!? (Japan)", "Tonjan! (Japan).nes"},
      {"Q*bert (USA)", "Qbert (USA).nes"},
      {"Aigiina no Yogen - from \"The Legend\" (Japan)",
       "Aigiina no Yogen - from 'The Legend' (Japan).nes"},
      {"<x> ? *", "x.nes"},
      // Control characters, C0 and C1, go.
      {"Tab\there\x7f\xc2\x85!", "Tabhere!.nes"},
      // No trailing dot or blank, nor a leading blank.
      {"  Dr. Mario...  ", "Dr. Mario.nes"},
      {"???", "_.nes"},
      // Device names, with or without an ending, in any case.
      {"CON", "CON_.nes"},
      {"nul", "nul_.nes"},
      {"Com1", "Com1_.nes"},
      {"LPT9.txt", "LPT9_.txt.nes"},
      {"Aux (Japan)", "Aux (Japan).nes"},
      {"CONTRA", "CONTRA.nes"},
      // Beyond ASCII stays as it is.
      {"Pok\xc3\xa9mon", "Pok\xc3\xa9mon.nes"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(platform::name_every_system_takes(r.title, ".nes"), r.expected);
  }
}

// A name of more than 200 bytes is cut before its ending, never inside a
// character of UTF-8, and keeps no trailing blank.
TEST(platform_names, a_long_title_is_cut_whole) {
  const std::string long_title = std::string(150, 'a') + " " + std::string(40, 'b') +
                                 "\xc3\xa9\xc3\xa9\xc3\xa9" + std::string(20, 'c');
  const std::string name = platform::name_every_system_takes(long_title, ".nes");
  EXPECT_LE(name.size(), 200U);
  EXPECT_TRUE(name.ends_with(".nes"));
  const std::string cut_at_blank =
      platform::name_every_system_takes(std::string(195, 'a') + " b", ".nes");
  EXPECT_EQ(cut_at_blank, std::string(195, 'a') + ".nes");
  const std::string in_character =
      platform::name_every_system_takes(std::string(194, 'a') + "\xc3\xa9\xc3\xa9", ".nes");
  EXPECT_EQ(in_character, std::string(194, 'a') + "\xc3\xa9.nes");
}

}  // namespace
}  // namespace trellim
