// What the tool needs of the console it runs in: whether a stream is a
// terminal, its width, reading a password without echo, and Ctrl-C.
// console_posix.cpp and console_win32.cpp implement it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace ov::cli {

// True when `stream` is a terminal that understands the cursor movements of
// the live display (on Windows: a console with virtual terminal processing,
// which this switches on).
bool IsTerminal(FILE* stream);
// True when `stream` is a terminal at all (answers can be typed).
bool IsInteractive(FILE* stream);

// Columns of the terminal on stderr; 80 when unknown.
size_t TerminalWidth();

// Asks `prompt` on the terminal and reads a line with echo off.  False when
// there is no terminal to ask on or reading failed.
[[nodiscard]] bool ReadPasswordFromTerminal(const char* prompt, std::string* password);

// Ctrl-C (and SIGTERM, or the console's close and break events on Windows):
// the first one sets a flag that InterruptCount() shows; the second one
// ends the process at once with status 130.
void InstallInterruptHandler();
int InterruptCount();
// Counts one interrupt as the handler does (for tests and for callers that
// stop on their own terms).
void RequestInterrupt();
// Back to no interrupt seen.
void ResetInterrupts();

}  // namespace ov::cli
