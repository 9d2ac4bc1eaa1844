#!/bin/sh
# The real program, as a user starts it: ottervane.exe NOLOGO in a scratch
# folder whose storage.cfg holds one task "At the every program startup"
# for a site on a loopback test server of this script's own.  The task
# runs; pictures of the window are taken during the run and after it; the
# window is closed (WM_CLOSE) and must save the task with its success; the
# mirror must be byte for byte what ottervane-cli.exe makes of the site.
#   program_run.sh <wine runner> <ottervane.exe> <ottervane-cli.exe> <native testserver> <picture folder>
# Without a display there is nothing to see: skipped (77).
set -u
runner=$1 program=$2 tool=$3 server=$4 pictures=$5
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
[ -x "$server" ] || { echo "no native $server: skipped (build the native preset)"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "ImageMagick's import is missing"; exit 1; }

dir=$(mktemp -d)
serverpid=
programpid=
cleanup() {
  [ -n "$programpid" ] && kill "$programpid" 2>/dev/null
  [ -n "$serverpid" ] && kill "$serverpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
winpath() { echo "Z:$1" | tr '/' '\\'; }

# A site of 120 pages in a chain of folders, each with a picture.
site=$dir/site
mkdir -p "$site/pages"
{
  echo '<html><head><title>Loopback site</title></head><body><h1>Loopback site</h1>'
  i=0
  while [ $i -lt 120 ]; do echo "<a href=\"pages/p$i.html\">page $i</a>"; i=$((i + 1)); done
  echo '</body></html>'
} > "$site/index.html"
i=0
while [ $i -lt 120 ]; do
  n=$(( (i + 1) % 120 ))
  printf '<html><body><h2>Page %d</h2><a href="p%d.html">next</a> <a href="../index.html">home</a> <img src="p%d.gif"></body></html>\n' $i $n $i > "$site/pages/p$i.html"
  head -c $((20000 + i * 97)) /dev/urandom > "$site/pages/p$i.gif"
  i=$((i + 1))
done
chmod -R a+rX "$site"
# Each file waits a moment, so that the run lasts long enough to be seen
# in the window (its lists catch up about once a second).
"$server" --root "$site" --port 0 --port-file "$dir/port" --quiet --delay-ms 40 > "$dir/server.log" 2>&1 &
serverpid=$!
k=0
while [ ! -s "$dir/port" ] && [ $k -lt 100 ]; do sleep 0.1; k=$((k + 1)); done
[ -s "$dir/port" ] || fail "the test server did not start"
url="http://127.0.0.1:$(cat "$dir/port")/index.html"

# The scratch folder the program starts in, with its settings file.
run=$dir/run
mkdir -p "$run"
mirror=$(winpath "$dir/mirror")
(cd "$run" && "$runner" "$tool" --settings storage.cfg add "$url" "$mirror" --schedule startup) > "$dir/add.log" 2>&1 ||
  { cat "$dir/add.log"; fail "the tool could not add the task"; }

(cd "$run" && exec "$runner" "$program" NOLOGO) > "$dir/program.log" 2>&1 &
programpid=$!
files() { find "$dir/mirror" -type f 2>/dev/null | wc -l; }
expected=241  # the start page, 120 pages, 120 pictures

# During the run: some files there, not all.
k=0
while [ "$(files)" -lt 20 ] && [ $k -lt 600 ]; do sleep 0.1; k=$((k + 1)); done
[ "$(files)" -ge 20 ] || fail "the task did not run (no files in the mirror)"
# The picture half-way through the run, when the lists and statistics
# have caught up with it at least once.
k=0
while [ "$(files)" -lt 120 ] && [ $k -lt 400 ]; do sleep 0.05; k=$((k + 1)); done
mkdir -p "$pictures"
import -window root "$pictures/mainwin-running.png" || fail "import failed"
during=$(files)

# After it: every file, and the window has seen the end.
k=0
while [ "$(files)" -lt $expected ] && [ $k -lt 1200 ]; do sleep 0.1; k=$((k + 1)); done
[ "$(files)" -eq $expected ] || fail "the mirror has $(files) files, not $expected"
sleep 3
import -window root "$pictures/mainwin-finished.png" || fail "import failed"
echo "files during the run picture: $during of $expected"

# Closing the window (WM_CLOSE, as the title bar does) saves and ends the
# program with status 0.
"$runner" taskkill /im ottervane.exe > "$dir/close.log" 2>&1
k=0
while kill -0 "$programpid" 2>/dev/null && [ $k -lt 300 ]; do sleep 0.1; k=$((k + 1)); done
kill -0 "$programpid" 2>/dev/null && fail "the program did not end after WM_CLOSE"
wait "$programpid"
status=$?
programpid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
(cd "$run" && "$runner" "$tool" --settings storage.cfg tasks) > "$dir/tasks.log" 2>&1
grep -q "$url" "$dir/tasks.log" || { cat "$dir/tasks.log"; fail "the task was not saved"; }
grep "$url" "$dir/tasks.log" | grep -q "never  " && { cat "$dir/tasks.log"; fail "the run's success was not saved"; }

# The console tool's mirror of the same site is the same, byte for byte.
(cd "$run" && "$runner" "$tool" --settings tool.cfg mirror "$url" "$(winpath "$dir/toolmirror")" --quiet) \
  > "$dir/tool.log" 2>&1 || { cat "$dir/tool.log"; fail "the tool's mirror failed"; }
diff -r "$dir/mirror" "$dir/toolmirror" > "$dir/diff.log" 2>&1 || { head -20 "$dir/diff.log"; fail "the mirrors differ"; }
echo "saved $pictures/mainwin-running.png and $pictures/mainwin-finished.png; mirrors equal ($expected files)"
