#include <cstdio>

#include "run.h"

int main(int argc, char** argv) {
  int status = trellim::run(argc, argv);
  // Every message is on standard output; if it could not be delivered, the
  // run cannot claim success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    status = 1;
  }
  return status;
}
