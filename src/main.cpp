#include "platform.h"
#include "run.h"
#include "started_alone.h"

int main(int argc, char** argv) {
  bool output_was_open = true;
  if (!trellim::platform::hold_standard_streams(output_was_open)) {
    return 1;
  }
  // A console of its own (a double-click in Explorer, files dropped on the
  // program) closes when the program ends: the program does what the
  // files dropped ask, and waits for Enter before it ends.
  const bool alone = trellim::platform::console_of_its_own();
  int status = alone ? trellim::run_started_alone(argc, argv) : trellim::run(argc, argv);
  if (alone) {
    trellim::platform::wait_for_enter();
  }
  // Every message is on standard output; if it could not be delivered, the
  // run cannot claim success.
  if (!trellim::platform::finish_standard_output() || !output_was_open) {
    status = 1;
  }
  return status;
}
