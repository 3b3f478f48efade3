// tessevar-convert --watch: the export follows the artist's saves. The
// export runs once as a plain run; then the watch waits for the system to
// tell of changes of the given GIFs (platform/file_watch.h), lets each save
// end (cli/save_debouncer.h) and exports the changed slots again, each time
// one transaction that keeps every other slot's records and frame files,
// until Ctrl+C or SIGTERM ends it. The folder's lock is held from the first
// export to the end, so no other converter writes into the folder meanwhile.
#pragma once

#include "cli/options.h"

namespace cli {

// Runs the watch. It ends by the signal that stopped it (the process ends
// as that signal would end it); it returns only when it cannot go on: the
// exit code of a first export that was refused or could not take the
// folder's lock, or kExitConversionFailed for a watch the system refuses or
// a GIF's folder that disappears.
int RunWatch(const ConvertOptions& options);

}  // namespace cli
