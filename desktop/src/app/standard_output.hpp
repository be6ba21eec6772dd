// Standard output of the runs that print (the version line, the usage text, the self-test's
// report), and the close at the end of every run that says when something written there was lost.
//
// A write that fails ends the run with "{program}: write error: {reason}" on standard error and a
// non-zero status, as the system's own tools do: a full disk, a descriptor that was closed before
// the program started. A pipe whose reader has gone away is left to SIGPIPE: its default action
// ends the program at once and silently, which is what `program --selftest | head -3` asks for.
// Where the caller has SIGPIPE ignored, the write fails with EPIPE instead, and that is reported as
// any other lost write: the program cannot tell a reader that stopped on purpose from one that died.
//
// Only the main thread writes standard output.
#pragma once
#include <string_view>

namespace orvane::desktop {

// Writes the text to standard output.
void write_stdout(std::string_view text);
// Hands what is buffered to the system.
void flush_stdout();
// True once a write or a flush of standard output has failed.
bool stdout_failed();
// Flushes and closes standard output. When anything written to it was lost, says so on standard
// error and returns 1 in place of a status of 0; otherwise returns `status`.
int close_stdout(int status);

}  // namespace orvane::desktop
