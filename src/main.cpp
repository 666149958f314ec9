#include "platform.h"
#include "run.h"

int main(int argc, char** argv) {
  bool output_was_open = true;
  if (!trellim::platform::hold_standard_streams(output_was_open)) {
    return 1;
  }
  int status = trellim::run(argc, argv);
  // Every message is on standard output; if it could not be delivered, the
  // run cannot claim success.
  if (!trellim::platform::finish_standard_output() || !output_was_open) {
    status = 1;
  }
  return status;
}
