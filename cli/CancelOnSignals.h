#pragma once
// Ctrl-C (SIGINT) and SIGTERM ask the run to stop instead of killing the program, so
// that it ends cleanly: finished outputs complete, no temporary file left. A second
// signal of either kind ends the program at once, as it would have without this.

#include <stop_token>

// Must be called before any other thread starts: the signals are blocked in every
// thread and taken by one of their own. Returns the token that the first signal stops.
std::stop_token CancelOnSignals();
