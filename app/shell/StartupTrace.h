#pragma once

// The moments of the start-up, for the start-up benchmark and the smoke test. When the
// environment variable PELMORA_STARTUP_TRACE names a file, each mark appends one line to it:
// the mark's name, a space and the monotonic clock in microseconds. Without it nothing is written.
namespace StartupTrace {

bool isEnabled();
void mark(const char* name);
// Marks "exiftool sessions ready" once both tag tool sessions have answered a read: the second
// from a worker thread, then the first from the main queue.
void markWhenTagToolAnswers();

}
