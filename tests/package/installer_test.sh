#!/usr/bin/env bash
# The setup program under Wine: a silent install into a scratch prefix, the
# installation checked from inside (installed_check), then the installed
# uninstaller started from the uninstall entry and its question answered Yes
# by a click of the X server's pointer (its message that the program was
# removed answered OK), and everything checked gone.  Once into the default
# folder, once into a folder chosen with /D= and removed with /S.
# The portable zip is unpacked there too and its tool run where it lies,
# keeping its settings beside it.
#   installer_test.sh SETUP PORTABLE CHECK VERSION
# Needs DISPLAY (an Xvfb of the test run) and xdotool; exit status 77 means
# skipped.
set -euo pipefail
setup=$1 portable=$2 check=$3 version=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$setup" ] || fail "no setup program at $setup"
[ -f "$portable" ] || fail "no portable zip at $portable"
# Windows asks for an administrator before it starts the setup program.
grep -aq 'level="requireAdministrator"' "$setup" || fail "the setup program does not ask for administrator rights"
[ -n "${DISPLAY:-}" ] || { echo "SKIPPED: no DISPLAY to show the uninstaller's question on"; exit 77; }
command -v xdotool >/dev/null || { echo "SKIPPED: no xdotool"; exit 77; }

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM
# Every step is bounded, so that a hung program fails the test and the
# prefix still goes.
run() { timeout 120 wine "$@"; }
mkdir -p "$WINEPREFIX"
timeout 120 wineboot -i >/dev/null 2>&1
timeout 120 wineserver -w
# Without a window manager Wine places the windows itself, at their own
# screen coordinates, which are then the pointer's.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

setup_path=$(winepath -w "$setup")

# Installs with ARGUMENTS, checks the installation in FOLDER, uninstalls it:
# HOW "told" answers the question Yes and sees the message that it was
# removed, "silent" runs the uninstaller with /S.
install_and_remove() {
  local folder=$1 arguments=$2 how=$3
  echo "== setup $arguments"
  run "$check" setup "$setup_path" "$arguments" >"$scratch/out" || { tr -d '\r' <"$scratch/out"; fail "the setup program failed"; }
  run "$check" installed "$version" "$folder" >"$scratch/out" || { tr -d '\r' <"$scratch/out"; fail "the installation is not complete"; }
  tr -d '\r' <"$scratch/out"

  if [ "$how" = silent ]; then
    echo "== uninstall from the uninstall entry with /S"
    run "$check" uninstall-silent >"$scratch/out" || { tr -d '\r' <"$scratch/out"; fail "no silent uninstall"; }
  else
    echo "== uninstall from the uninstall entry"
    # Into a file: the uninstaller's copy, still running, keeps the output
    # open, so a pipe would never end.
    run "$check" ask >"$scratch/out" || { tr -d '\r' <"$scratch/out"; fail "no question"; }
    local point x y
    point=$(tr -d '\r' <"$scratch/out")
    read -r x y <<<"$point"
    [[ "$x" =~ ^[0-9]+$ && "$y" =~ ^[0-9]+$ ]] || fail "no button position: $point"
    xdotool mousemove "$x" "$y" click 1
  fi
  run "$check" removed "$folder" "$how" >"$scratch/out" || { tr -d '\r' <"$scratch/out"; fail "the uninstaller left something"; }
  tr -d '\r' <"$scratch/out"
}

echo "== portable zip"
listing=$(unzip -Z1 "$portable" | sort | tr '\n' ' ')
for name in ottervane-cli.exe uninstall.exe ottervane.chm; do
  [[ " $listing" == *" ottervane-$version/$name "* ]] || fail "the zip has no $name: $listing"
done
[[ " $listing" == *" ottervane-$version/ottervane-portable.txt "* ]] || fail "the zip has no portable marker: $listing"
unzip -q "$portable" -d "$WINEPREFIX/drive_c/unpacked"
unpacked=$WINEPREFIX/drive_c/unpacked/ottervane-$version
said=$(run "$unpacked/ottervane-cli.exe" --version | tr -d '\r')
[ "$said" = "ottervane $version" ] || fail "the unpacked ottervane-cli.exe --version says: $said"
# Started from elsewhere, the unpacked tool keeps its settings beside it.
said=$(cd "$WINEPREFIX/drive_c" && run "$unpacked/ottervane-cli.exe" tasks | tr -d '\r')
[[ "$said" == *'\unpacked\ottervane-'"$version"'\storage.cfg'* ]] || fail "the unpacked tool reads: $said"

install_and_remove 'C:\Program Files\Fenwright\Ottervane' '/S' told
install_and_remove 'C:\Apps\Otter Vane' '/S /D=C:\Apps\Otter Vane' silent
echo "ok"
