#!/bin/sh
# Takes a picture of every page of the task settings sheet, the date picker
# and the history viewer as the screenshot test shows them, so that a person
# can see what the settings dialogs look like.
#   screenshots.sh <wine runner> <test exe> <folder for the pictures>
# The test writes NAME.ready into the exchange folder when NAME is on the
# screen and waits for NAME.done.  Without a display: skipped (77).
set -u
runner=$1
exe=$2
out=$3
if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY: no screenshots"
  exit 77
fi
command -v import >/dev/null 2>&1 || { echo "ImageMagick's import is missing"; exit 1; }
dir=$(mktemp -d)
mkdir -p "$out"
OV_SCREENSHOT_DIR="Z:$(echo "$dir" | tr / '\\')" "$runner" "$exe" --gtest_filter='Screens.*' &
pid=$!
taken=0
while kill -0 "$pid" 2>/dev/null; do
  for ready in "$dir"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    import -window root "$out/settings_$name.png" && taken=$((taken + 1))
    rm -f "$ready"
    touch "$dir/$name.done"
  done
  sleep 0.1
done
wait "$pid"
ran=$?
rm -rf "$dir"
[ "$ran" -eq 0 ] || { echo "the screenshot test failed"; exit 1; }
[ "$taken" -gt 0 ] || { echo "no picture was taken"; exit 1; }
echo "saved $taken pictures in $out"
