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

// Puts /dev/null on each of descriptors 0, 1 and 2 that the program was started without, before
// anything else is opened. Otherwise the first file the program opens (a font held in memory, the
// figure module) takes the lowest free number, and text meant for standard output or error goes
// into that file. /dev/null is opened the wrong way round (write-only as input, read-only as output)
// so that a read or write there still fails with "Bad file descriptor", as on the closed descriptor:
// a lost write is still reported (close_stdout) rather than silently swallowed.
void keep_standard_descriptors();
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
