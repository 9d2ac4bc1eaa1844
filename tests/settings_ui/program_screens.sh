#!/bin/sh
# Pictures of what users see, taken in scratch Wine prefixes of this
# script's own at 96 and at 144 DPI (the LogPixels value of the prefix):
# the main window and every page of the settings sheet as the layout test
# (which also checks that nothing is cut off or overlaps) shows them, and,
# at 96 DPI, the help window that Help > Contents opens from the real
# program.
#   program_screens.sh LAYOUT-TEST PROGRAM POST-COMMAND PICTURES
# Pictures: PICTURES/NAME-DPIdpi.png and PICTURES/help.png.  Without a
# display: skipped (77).
set -u
layout=$1 program=$2 post=$3 pictures=$4
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "ImageMagick's import is missing"; exit 1; }
[ -f "$(dirname "$program")/ottervane.chm" ] || { echo "FAIL: no ottervane.chm beside $program"; exit 1; }

scratch=$(mktemp -d)
programpid=
cleanup() {
  [ -n "$programpid" ] && kill "$programpid" 2>/dev/null
  for prefix in "$scratch"/prefix-*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() { echo "FAIL: $*"; exit 1; }
winpath() { echo "Z:$1" | tr '/' '\\'; }
mkdir -p "$pictures"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

for dpi in 96 144; do
  echo "== $dpi DPI"
  export WINEPREFIX=$scratch/prefix-$dpi
  mkdir -p "$WINEPREFIX"
  timeout 120 wineboot -i >/dev/null 2>&1
  timeout 120 wineserver -w
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # The value is read when the prefix's programs start.
  timeout 60 wineserver -k
  timeout 60 wineserver -w

  exchange=$scratch/exchange-$dpi
  mkdir -p "$exchange"
  OV_SCREENSHOT_DIR=$(winpath "$exchange") timeout 240 wine "$layout" --gtest_filter='Layout.*' \
    >"$scratch/layout-$dpi.log" 2>&1 &
  pid=$!
  taken=0
  while kill -0 "$pid" 2>/dev/null; do
    for ready in "$exchange"/*.ready; do
      [ -e "$ready" ] || continue
      name=$(basename "$ready" .ready)
      import -window root "$pictures/$name-${dpi}dpi.png" && taken=$((taken + 1))
      rm -f "$ready"
      touch "$exchange/$name.done"
    done
    sleep 0.1
  done
  wait "$pid"
  ran=$?
  tr -d '\r' <"$scratch/layout-$dpi.log" | grep -E 'Failure|problems|sticks out|cuts its|overlaps|^ +|OK|FAILED' | head -40
  [ "$ran" -eq 0 ] || fail "the layout test failed at $dpi DPI"
  [ "$taken" -eq 9 ] || fail "$taken pictures at $dpi DPI, not 9"

  if [ "$dpi" = 96 ]; then
    # Help > Contents of the real program opens its help file in the
    # system's viewer.
    run=$scratch/run
    mkdir -p "$run"
    (cd "$run" && exec wine "$program" NOLOGO) >"$scratch/program.log" 2>&1 &
    programpid=$!
    timeout 90 wine "$post" Ottervane 2036 60 || { tr -d '\r' <"$scratch/program.log"; fail "the program's window did not come up"; }
    timeout 60 wine "$post" "Ottervane Help" wait 60 || fail "Help > Contents opened no help window"
    sleep 2
    import -window root "$pictures/help.png" || fail "import failed"
    timeout 30 wine "$post" "Ottervane Help" close 5
    timeout 30 wine "$post" Ottervane close 5
    k=0
    while kill -0 "$programpid" 2>/dev/null && [ $k -lt 300 ]; do sleep 0.1; k=$((k + 1)); done
    kill -0 "$programpid" 2>/dev/null && fail "the program did not end after WM_CLOSE"
    programpid=
  fi
  timeout 60 wineserver -k
done
echo "saved the pictures in $pictures"
