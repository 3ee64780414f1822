#pragma once

// Starting this program again in place: the same process (same id, same
// parent, same inherited descriptors) execs its own executable with the
// arguments and environment it was started with, so whatever started it
// (a terminal, a run script, a session manager) still holds it.
//
// main() remembers the start before anything else, asks for the restart
// through requestRestart() from anywhere on the main thread (the event loop
// then ends as on a normal quit), and hands its exit code to
// finish() once everything has been torn down.
namespace platform::ProcessRestart {

// The executable, arguments and environment of this start, and the
// descriptors this process inherited. Call first in main(), before Qt
// takes its own arguments out of argv.
void rememberStart(int argc, char **argv);

// Ends the event loop; finish() then starts the program again.
void requestRestart();
bool isRestartRequested();

// Replaces this process with a new start of the same executable: every
// descriptor opened since the start is closed, the inherited ones stay, and
// standard input, output and error are again what they were at the start.
// Returns only when the exec failed (errno tells why).
void restartNow();

// The end of main(): restarts when asked to, otherwise (or when the
// restart fails) returns the exit code to return from main().
int finish(int exitCode);

} // namespace platform::ProcessRestart
