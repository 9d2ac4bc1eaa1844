#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get, checks that the
# tool and its manual page work, and removes it again.  It leaves the
# machine as it found it: it runs only as root, only when no ottervane
# package is installed, none of the package's files exist and every
# dependency is installed already (apt-get would install nothing but this
# package), and it purges the package however it ends.  Exit status 77
# means skipped.
#   deb_install_test.sh DEB VERSION
set -euo pipefail
deb=$(readlink -f "$1") version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
[ -f "$deb" ] || fail "no package at $1"

[ "$(id -u)" = 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "no apt-get"
if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' ottervane 2>/dev/null || true)" == [a-z]i* ]]; then
  skip "an ottervane package is installed already; it is left alone"
fi
for file in $(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}'); do
  [ ! -e "$file" ] || skip "$file exists already (installed by hand?); it is left alone"
done
apt=(apt-get -o DPkg::Lock::Timeout=120 -o APT::Sandbox::User=root -y -q)
plan=$("${apt[@]}" install --simulate --no-install-recommends "$deb" 2>&1) || fail "apt-get cannot install it: $plan"
installs=$(echo "$plan" | awk '$1 == "Inst" {print $2}')
[ "$installs" = ottervane ] || skip "apt-get would also install: $(echo "$installs" | tr '\n' ' ')"

purge() { "${apt[@]}" purge ottervane >/dev/null 2>&1 || dpkg --purge ottervane >/dev/null 2>&1 || true; }
log=$(mktemp)
trap 'purge; rm -f "$log"' EXIT
"${apt[@]}" install --no-install-recommends "$deb" >"$log" 2>&1 || fail "apt-get install failed: $(cat "$log")"

[ "$(dpkg-query -W -f='${Version}' ottervane)" = "$version" ] || fail "installed version"
[ "$(/usr/bin/ottervane --version)" = "ottervane $version" ] || fail "/usr/bin/ottervane --version"
[ "$(command -v ottervane)" = /usr/bin/ottervane ] &&
  { [ "$(ottervane --version)" = "ottervane $version" ] || fail "ottervane --version"; }
manpath=$(man -w ottervane) || fail "man -w ottervane found no page"
echo "man -w ottervane: $manpath"
# Here-strings, not pipes: a grep -q that ends early would break the pipe.
grep -qx /usr/share/man/man1/ottervane.1.gz <<<"$(man -wa ottervane)" || fail "the package's page is not where man looks"
grep -q "ottervane mirror URL FOLDER" <<<"$(MANWIDTH=80 man -P cat ottervane 2>/dev/null)" || fail "man ottervane shows no synopsis"

trap 'rm -f "$log"' EXIT
"${apt[@]}" purge ottervane >"$log" 2>&1 || fail "apt-get purge failed: $(cat "$log")"
status=$(dpkg-query -W -f='${db:Status-Abbrev}' ottervane 2>/dev/null || true)
case "$status" in
  "" | un* | pn*) ;;
  *) fail "dpkg still knows the package: $status" ;;
esac
for file in /usr/bin/ottervane /usr/share/man/man1/ottervane.1.gz /usr/share/doc/ottervane; do
  [ ! -e "$file" ] || fail "$file is left after the purge"
done
man -w ottervane >/dev/null 2>&1 && fail "man still finds a page after the purge"
echo "ok"
