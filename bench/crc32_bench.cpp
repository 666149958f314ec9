// Takes the CRC-32 of `size` bytes by one method, for bench/run:
//
//   trellim_crc32_bench METHOD SIZE REPEATS [ROUNDS]
//
// METHOD is portable, pclmul or vpclmul (one this CPU has). It takes the
// CRC of the same bytes REPEATS times: run under callgrind with 3 and with
// 1, the difference over twice the size is the method's instructions a
// byte, whatever the program's start and the filling of the buffer cost.
// With ROUNDS, it then times that many rounds natively and prints the
// median rate in GB/s.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "crc32.h"

namespace {

bool method_named(std::string_view name, trellim::crc32_method& method) {
  const struct {
    std::string_view name;
    trellim::crc32_method method;
  } methods[] = {{"portable", trellim::crc32_method::portable},
                 {"pclmul", trellim::crc32_method::pclmul},
                 {"vpclmul", trellim::crc32_method::vpclmul}};
  for (const auto& known : methods) {
    if (known.name == name) {
      method = known.method;
      const std::vector<trellim::crc32_method> here = trellim::crc32_methods();
      return std::find(here.begin(), here.end(), method) != here.end();
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  trellim::crc32_method method{};
  if (argc < 3 || !method_named(argv[1], method)) {
    std::fprintf(stderr,
                 "usage: trellim_crc32_bench portable|pclmul|vpclmul SIZE [ROUNDS] "
                 "(a method this CPU has)\n");
    return 2;
  }
  const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<unsigned char>(i * 131 + i / 251);
  }
  const long rounds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
  std::uint32_t state = trellim::crc32_update_with(method, 0xFFFFFFFFU, bytes.data(), size);
  if (rounds > 0) {
    std::vector<double> rates;
    for (long round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      state = trellim::crc32_update_with(method, state, bytes.data(), size);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      rates.push_back(static_cast<double>(size) / took.count() / 1e9);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%.2f\n", rates[rates.size() / 2]);
  }
  // The result is printed, so that no compiler can leave the work out.
  std::fprintf(stderr, "%08X\n", static_cast<unsigned>(~state));
  return 0;
}
