// ottervane: the command-line front end over the portable task control.
#include <cstdio>

#include "cli/cli_app.h"
#include "cli/console.h"

int main(int argc, char** argv) {
  ov::cli::CliStreams io;
  io.errIsTerminal = ov::cli::IsTerminal(stderr);
  io.interactive = ov::cli::IsInteractive(stdin) && ov::cli::IsInteractive(stderr);
  io.width = ov::cli::TerminalWidth();
  io.handleInterrupts = true;
  return ov::cli::RunCommandLine(argc, argv, io);
}
