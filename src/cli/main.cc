// tessevar-convert: the conversion of the Convert button, driven from the
// command line. The slot fields are filled from SLOT=GIF arguments and the
// same run converts them, watched by the report that tells the artist what
// came out (and, with --check, writes nothing).
#include <unistd.h>  // before the test below: it brings glibc's __GLIBC__
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "cli/convert_command.h"
#include "cli/options.h"
#include "cli/watch_loop.h"
#include "platform/stop_request.h"
#include "platform/system.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Memory given back is kept for the next GIF, frame and file instead of
  // being returned to the system and asked for again: every fresh page costs
  // a fault and the kernel's first copy to or from it. The process stays at
  // its peak of a few tens of MiB.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
  // Messages carry paths in UTF-8.
  const platform::Utf8Console console;
  const cli::ParsedCommandLine command_line = cli::ParseCommandLine(argc, argv);
  if (!command_line.options) return command_line.exit_code;
  // Ctrl+C and SIGTERM stop the run at its next safe point; it then ends
  // as the signal would have ended it.
  platform::StopRequests stop_requests;
  const int exit_code = command_line.options->watch ? cli::RunWatch(*command_line.options)
                                                        : cli::RunConvertCommand(*command_line.options);
  stop_requests.Finish();
  return exit_code;
}
