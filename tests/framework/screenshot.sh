#!/bin/sh
# Takes a picture of the framework's showcase (a frame with toolbar, status
# bar, two list panes and a property sheet) on the X display, so that a
# person can see what the framework draws.
#   screenshot.sh <wine runner> <test exe> <picture.png>
# Without a display there is nothing to take: the test is skipped (77).
set -u
runner=$1
exe=$2
out=$3
if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY: no screenshot"
  exit 77
fi
command -v import >/dev/null 2>&1 || { echo "ImageMagick's import is missing"; exit 1; }
dir=$(mktemp -d)
OV_SHOWCASE_DIR=$dir "$runner" "$exe" --gtest_filter='Showcase.*' &
pid=$!
i=0
while [ ! -f "$dir/ready" ] && kill -0 "$pid" 2>/dev/null && [ "$i" -lt 600 ]; do
  sleep 0.1
  i=$((i + 1))
done
if [ ! -f "$dir/ready" ]; then
  echo "the showcase did not come up"
  kill "$pid" 2>/dev/null
  wait "$pid"
  rm -rf "$dir"
  exit 1
fi
mkdir -p "$(dirname "$out")"
import -window root "$out"
taken=$?
touch "$dir/done"
wait "$pid"
ran=$?
rm -rf "$dir"
[ "$taken" -eq 0 ] || { echo "import failed"; exit 1; }
[ "$ran" -eq 0 ] || { echo "the showcase failed"; exit 1; }
echo "saved $out"
