// The help texts of the tool and of each command.
#include <string>

#include "cli/cli_options.h"

namespace ov::cli {

namespace {

const char kTaskOptions[] =
    "Task options:\n"
    "  --top URL               follow links only below this URL (default: the start\n"
    "                          URL's folder)\n"
    "  --depth N               folder levels to follow, 0-1024 (0: no limit): 1 keeps\n"
    "                          to the top URL's own folder (TOP/a.htm), 2 adds its\n"
    "                          subfolders (TOP/sub/b.htm), and so on\n"
    "  --threads N             download threads, 1-4\n"
    "  --priority NAME         lowest, low, normal, high or highest\n"
    "  --max-files N           most files a run downloads, 0-2147483647 (0: no limit)\n"
    "  --max-file-size MB      largest single file, 0-1024 (0: no limit)\n"
    "  --max-mirror-size MB    largest mirror, 0-1024 (0: no limit)\n"
    "  --all-files             files of every kind\n"
    "  --applications          application files (programs, archives)\n"
    "  --multimedia            audio and video files\n"
    "  --all-pictures          pictures wherever they are\n"
    "  --site-pictures         pictures of the start host outside the top URL\n"
    "  --no-requisites         do not fetch the stylesheets, scripts, fonts and\n"
    "                          pictures that pages use from outside the top URL\n"
    "  --keywords LIST         keep only pages whose keywords (the content of\n"
    "                          <meta name=\"keywords\">) hold one of these words;\n"
    "                          a page without keywords is kept\n"
    "  --title-words LIST      keep only pages whose <title> holds one of these\n"
    "                          words; a page without a title is kept\n"
    "  --text-words LIST       keep only pages whose text, read as the whole HTML\n"
    "                          file with its tags, holds one of these words\n"
    "  --url-words LIST        keep only pages whose own URL (path and query) or\n"
    "                          whose text, links included, holds one of these words\n"
    "  --always-download EXTS  always download files with these extensions, of any\n"
    "                          kind and past the file-count and mirror-size limits\n"
    "  --always-skip EXTS      never download files with these extensions (an\n"
    "                          extension in both lists is downloaded)\n"
    "  --queue-top EXTS        fetch files with these extensions first\n"
    "  --queue-bottom EXTS     fetch files with these extensions last\n"
    "  --proxy HOST:PORT       send every request through this proxy (\"\": none)\n"
    "  --login NAME            log in to the start host as NAME; the password comes\n"
    "                          from OTTERVANE_PASSWORD or is asked on the terminal\n"
    "  --no-robots             do not fetch or obey the sites' robots.txt (new tasks\n"
    "                          obey it)\n"
    "  --tries N               try a URL again up to N more times, 0-20, after a\n"
    "                          time-out, a broken connection or a 408, 429, 500,\n"
    "                          502, 503 or 504 answer (new tasks: 2)\n"
    "  --wait SECONDS          least pause between two requests to one host, 0-3600\n"
    "                          (0: none)\n"
    "  --limit-rate RATE       most bytes per second for the whole task, such as\n"
    "                          50000, 200K or 2M (0: no limit)\n"
    "  --timeout SECONDS       time-out for connecting and for each read, 1-3600\n"
    "                          (default: 60)\n"
    "  --user-agent TEXT       the name sent with every request and matched by\n"
    "                          robots.txt (new tasks: Ottervane/VERSION (+its page);\n"
    "                          \"\": the browser-like agent of older tasks)\n"
    "  --ca-certificate FILE   trust the CA certificates in this PEM file as well as\n"
    "                          the system's (SSL_CERT_FILE and SSL_CERT_DIR are\n"
    "                          honoured too); the Windows build uses the system\n"
    "                          store\n"
    "  --cookies FILE          load a Netscape-format cookies.txt before each run;\n"
    "                          switches cookies on\n"
    "  --no-cookies            neither keep nor send the cookies that sites set (new\n"
    "                          tasks keep them for the run and send them back)\n"
    "  --include PATTERN       follow only URLs whose path and query match one such\n"
    "                          pattern (the start URL always is); repeatable\n"
    "  --exclude PATTERN       never follow URLs whose path and query match this\n"
    "                          pattern; repeatable, and wins over --include\n"
    "Lists are divided by commas; an empty list switches its filter off.  A word\n"
    "matches as a whole word, ignoring case: from the start of the text or a\n"
    "character that is not a letter or digit, to the end of the text or such a\n"
    "character (\"otter\" matches \"Otter's\" and \"/otter/\", not \"otters\").  The\n"
    "word filters judge pages only, after they are fetched; a refused page is\n"
    "not kept, but its links are followed.  Patterns are shell wildcards: * stands\n"
    "for any characters, \"/\" included, ? for one; a pattern that does not begin\n"
    "with \"/\" or * may match from any \"/\" on (\"*.pdf\", \"/private/*\",\n"
    "\"*?print=*\"); --include \"\" or --exclude \"\" empties the list.  Options\n"
    "given to a task that exists already change only what they name.\n";

const char kCommonOptions[] =
    "Common options:\n"
#ifdef _WIN32
    "  --settings FILE         the settings file (default: storage.cfg in the\n"
    "                          current folder when it is there, else beside the\n"
    "                          programs of a portable copy, else in\n"
    "                          %APPDATA%\\Fenwright\\Ottervane)\n"
#else
    "  --settings FILE         the settings file (default: storage.cfg in\n"
    "                          $XDG_CONFIG_HOME/ottervane or ~/.config/ottervane)\n"
#endif
    "  --quiet                 print nothing but errors; a run with failures still\n"
    "                          prints its summary and failures on stderr\n"
    "  --help                  this text\n";

const char kSchedule[] =
    "  --schedule KIND         when the daemon starts the task:\n"
    "                            startup            at every start of the daemon\n"
    "                            once               once, at the next start; the task\n"
    "                                               is removed after a run that finished\n"
    "                            at=YYYY-MM-DD[THH:MM]  once at that date (not past),\n"
    "                                               then removed like once\n"
    "                            daily[=HH:MM]      every day\n"
    "                            weekly[=DAY[@HH:MM]]   every week (DAY: sun..sat)\n"
    "                            monthly[=N[@HH:MM]]    every month (N: 1-31)\n"
    "                            none               only by 'ottervane run' (default)\n";

}  // namespace

std::string UsageText(Command command) {
  std::string t;
  switch (command) {
    case Command::None:
      return "Usage: ottervane COMMAND [options]\n"
             "Copies web sites into local folders as browsable mirrors.\n"
             "\n"
             "Commands:\n"
             "  mirror URL FOLDER   mirror a site into FOLDER now (again: an update run)\n"
             "  tasks               list the tasks with their state and last success\n"
             "  add URL FOLDER      add a task for the daemon (see --schedule)\n"
             "  run NAME            run a task now (NAME: its name or number in 'tasks')\n"
             "  remove NAME         remove a task and its log\n"
             "  log NAME            print a task's event log\n"
             "  history [--clear]   list the ended runs, or forget them\n"
             "  daemon              start tasks when their schedules say, until Ctrl-C\n"
             "\n"
             "ottervane COMMAND --help tells more; ottervane --version the version.\n"
             "Exit status: 0 when the run stored, found unchanged or filtered everything it\n"
             "asked for; 3 when it ended but some URLs could not be stored; 1 for a failed\n"
             "or aborted run (the start page not stored) or another error; 2 for bad usage;\n"
             "130 when interrupted.\n";
    case Command::Mirror:
      t = "Usage: ottervane mirror URL FOLDER [options]\n"
          "Mirrors the site at URL into FOLDER and waits for the run to end.  A task\n"
          "with the same URL and folder in the settings file is run again: files that\n"
          "did not change are not fetched again, interrupted ones are resumed.\n"
          "Ctrl-C stops the run (the task and its log are kept); twice ends at once.\n\n";
      return t + kTaskOptions + kCommonOptions;
    case Command::Add:
      t = "Usage: ottervane add URL FOLDER [options]\n"
          "Adds a task to the settings file without running it; 'ottervane daemon'\n"
          "starts it when its schedule says, 'ottervane run' at once.  Without\n"
          "--schedule the task has none: it runs only when 'ottervane run' says.\n\n";
      return t + kTaskOptions + kSchedule + kCommonOptions;
    case Command::Tasks:
      return std::string(
                 "Usage: ottervane tasks [options]\n"
                 "Lists the tasks: number, name, state of the last run, last success,\n"
                 "schedule, next run, URL and folder.  The next run is when the daemon starts\n"
                 "the task by its schedule, computed now: \"daemon start\" as soon as the\n"
                 "daemon runs, \"-\" never by itself.\n\n") +
             kCommonOptions;
    case Command::Run:
      return std::string(
                 "Usage: ottervane run NAME [options]\n"
                 "Runs a task now and waits for the run to end.  NAME is the task's name or\n"
                 "its number in 'ottervane tasks'.\n\n") +
             kCommonOptions;
    case Command::Remove:
      return std::string(
                 "Usage: ottervane remove NAME [options]\n"
                 "Removes a task and its log from the settings file; the mirror stays.\n\n") +
             kCommonOptions;
    case Command::Log:
      return std::string(
                 "Usage: ottervane log NAME [options]\n"
                 "Prints the event log of a task.\n\n") +
             kCommonOptions;
    case Command::History:
      return std::string(
                 "Usage: ottervane history [--clear] [options]\n"
                 "Lists the ended runs of every task: the last success at the run's end,\n"
                 "how the run ended with its counts, URL and folder; --clear forgets them.\n\n") +
             kCommonOptions;
    case Command::Daemon:
      return std::string(
                 "Usage: ottervane daemon [options]\n"
                 "Keeps the scheduler running and starts the tasks when their schedules\n"
                 "say.  Ctrl-C (or SIGTERM) stops the runs, saves the tasks and ends.\n"
                 "While it runs, 'tasks', 'log' and 'history' read the settings file as the\n"
                 "daemon last wrote it; the commands that change it refuse until it ends.\n"
                 "Exit status: 130 when Ctrl-C stopped runs in progress, 0 when none was.\n\n") +
             kCommonOptions;
  }
  return t;
}

}  // namespace ov::cli
