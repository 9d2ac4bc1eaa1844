#!/bin/sh
# The window against the console tool under Wine: both mirror the same
# 2,000-page site from a loopback ottervane-testserver, each in a process
# of its own, start to exit.  The window runs its task as a user's
# "At the every program startup" task and is closed with WM_CLOSE once the
# mirror is whole (ov_window_probe posts it, so no other program has to
# start for the close); meanwhile the probe measures how soon the window
# handles a posted message.  Prints both times, their ratio, when the
# window's mirror was whole, and the probe's delays (the first one waits
# for the window's start-up).  Needs an X display (DISPLAY) and both builds:
#   DISPLAY=:NN bench/window_run_benchmark.sh [build/windows] [build/native] [pages] [rounds]
# With OV_XRDB_HOME set to a folder, the programs run with HOME there and
# a small ~/.Xdefaults in it: Xvfb has no resource database, and without
# one libX11 reads ~/.Xdefaults again on every look-up (a cost a desktop
# with a resource database does not have).
set -u
win=$(cd "${1:-build/windows}" && pwd)
native=$(cd "${2:-build/native}" && pwd)
pages=${3:-2000}
rounds=${4:-3}
runner=$win/wine-run
program=$win/bin/ottervane.exe
tool=$win/bin/ottervane-cli.exe
probe=$win/bin/ov_window_probe.exe
server=$native/bin/ottervane-testserver
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY"; exit 2; }
for f in "$program" "$tool" "$probe" "$server"; do [ -e "$f" ] || { echo "missing $f"; exit 2; }; done

dir=$(mktemp -d)
if [ -n "${OV_XRDB_HOME:-}" ]; then
  mkdir -p "$OV_XRDB_HOME"
  [ -s "$OV_XRDB_HOME/.Xdefaults" ] || echo "Xft.dpi: 96" > "$OV_XRDB_HOME/.Xdefaults"
  export HOME="$OV_XRDB_HOME"
fi
serverpid=
cleanup() { [ -n "$serverpid" ] && kill "$serverpid" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
winpath() { echo "Z:$1" | tr '/' '\\'; }
now() { date +%s.%N; }

site=$dir/site
mkdir -p "$site/p"
{
  echo '<html><head><title>Bench</title></head><body>'
  i=0
  while [ $i -lt "$pages" ]; do echo "<a href=\"p/$i.html\">$i</a>"; i=$((i + 1)); done
  echo '</body></html>'
} > "$site/index.html"
filler=$(head -c 1500 /dev/zero | tr '\0' 'x')
i=0
while [ $i -lt "$pages" ]; do
  printf '<html><body><h1>%d</h1><a href="%d.html">next</a> <a href="../index.html">home</a><p>%s</p></body></html>\n' \
    $i $(( (i + 1) % pages )) "$filler" > "$site/p/$i.html"
  i=$((i + 1))
done
"$server" --root "$site" --port 0 --port-file "$dir/port" --quiet > /dev/null 2>&1 &
serverpid=$!
k=0
while [ ! -s "$dir/port" ] && [ $k -lt 100 ]; do sleep 0.1; k=$((k + 1)); done
url="http://127.0.0.1:$(cat "$dir/port")/index.html"
expected=$((pages + 1))
files() { find "$1" -type f 2>/dev/null | wc -l; }

"$runner" wineboot -u > /dev/null 2>&1  # a started prefix for both
r=1
while [ $r -le "$rounds" ]; do
  rm -rf "$dir/cli" "$dir/win" "$dir/run" "$dir/close"
  mkdir -p "$dir/run"
  t0=$(now)
  (cd "$dir/run" && "$runner" "$tool" --settings cli.cfg mirror "$url" "$(winpath "$dir/cli")" --quiet) > "$dir/cli.log" 2>&1
  t1=$(now)
  [ "$(files "$dir/cli")" -eq $expected ] || { echo "the tool's mirror has $(files "$dir/cli") files"; cat "$dir/cli.log"; exit 1; }

  (cd "$dir/run" && "$runner" "$tool" --settings storage.cfg add "$url" "$(winpath "$dir/win")" --schedule startup) > /dev/null 2>&1
  t2=$(now)
  (cd "$dir/run" && exec "$runner" "$program" NOLOGO) > /dev/null 2>&1 &
  programpid=$!
  "$runner" "$probe" 60 "$(winpath "$dir/close")" > "$dir/probe.log" 2>&1 &
  probepid=$!
  while [ "$(files "$dir/win")" -lt $expected ] && kill -0 $programpid 2>/dev/null; do sleep 0.05; done
  whole=$(now)
  touch "$dir/close"
  k=0
  # A fine poll: the window's time ends when it exits, not at the next look.
  while kill -0 $programpid 2>/dev/null && [ $k -lt 1000 ]; do sleep 0.01; k=$((k + 1)); done
  kill -0 $programpid 2>/dev/null && { echo "round $r: the probe did not close the window"; "$runner" taskkill /im ottervane.exe > /dev/null 2>&1; }
  wait $programpid
  t3=$(now)
  wait $probepid
  [ "$(files "$dir/win")" -eq $expected ] || { echo "the window's mirror has $(files "$dir/win") files"; exit 1; }
  diff -r "$dir/cli" "$dir/win" > /dev/null || echo "round $r: the mirrors differ"
  awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" -v w="$whole" -v r="$r" -v p="$(cat "$dir/probe.log")" \
    'BEGIN { printf "round %d: tool %.2f s, window %.2f s (mirror whole at %.2f s), ratio %.3f; probe: %s\n",
             r, b - a, d - c, w - c, (d - c) / (b - a), p }'
  r=$((r + 1))
done
