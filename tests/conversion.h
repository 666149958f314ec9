// The fixture that the black-box tests of a cartridge conversion share: a
// set "game" of made-up data, the image a complete run of it makes, and the
// sizes the tests count in.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "blackbox.h"

namespace trellim::testing {

using names = std::vector<std::string>;

inline constexpr std::size_t kib = 1024;
inline constexpr std::size_t mib = 1024 * kib;

class conversion : public blackbox {
 protected:
  // A cartridge set "game" with the given parameter line and data sizes.
  void cartridge(const std::string& prm, std::size_t prg_size, std::size_t chr_size) const {
    write_file("game.prm", prm);
    write_file("game.prg", data(prg_size, 1));
    write_file("game.chr", data(chr_size, 2));
  }
  // The output a complete cartridge run of `cartridge` gives.
  static std::string game_nes(std::uint8_t byte6, std::size_t prg_size, std::size_t chr_size) {
    return header(static_cast<std::uint8_t>(prg_size / 16384),
                  static_cast<std::uint8_t>(chr_size / 8192), byte6, 0) +
           data(prg_size, 1) + data(chr_size, 2);
  }
  static void expect_no_error_stream(const run_result& result) {
    if (!launched()) {
      EXPECT_EQ(result.err, "");
    }
  }
};

}  // namespace trellim::testing
