#!/usr/bin/env bash
# The Debian package as dpkg-deb shows it: its name, version and files, the
# dependencies on the packages of every library the tool links, a manual
# page that names every command and option the tool's help texts name, the
# README and the help pages of HELP (help/), the same files.
#   deb_contents_test.sh DEB VERSION README HELP
set -euo pipefail
deb=$1 version=$2 readme=$3 help=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "no package at $deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

[ "$(dpkg-deb -f "$deb" Package)" = ottervane ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"

# Exactly these files, and nothing else of the build.
listing=$(dpkg-deb -c "$deb")
files=$(echo "$listing" | awk '$1 !~ /^d/ {print $6}' | sort)
pages=$(cd "$help" && ls -1 ./*.htm help.css | sed 's|^\./||; s|^|./usr/share/doc/ottervane/html/|')
expected=$(printf '%s\n' ./usr/bin/ottervane ./usr/share/doc/ottervane/README.md \
  ./usr/share/man/man1/ottervane.1.gz $pages | sort)
[ "$files" = "$expected" ] || fail "files:
$files"
grep -qE '^-rwxr-xr-x .* \./usr/bin/ottervane$' <<<"$listing" || fail "/usr/bin/ottervane is not executable"

dpkg-deb -x "$deb" "$scratch/root"
tool=$scratch/root/usr/bin/ottervane
[ "$("$tool" --version)" = "ottervane $version" ] || fail "--version says $("$tool" --version)"
cmp -s "$readme" "$scratch/root/usr/share/doc/ottervane/README.md" || fail "the README differs"
for page in "$help"/*.htm "$help"/help.css; do
  cmp -s "$page" "$scratch/root/usr/share/doc/ottervane/html/$(basename "$page")" || fail "$(basename "$page") differs"
done
grep -q 'href="getting_started.htm"' "$scratch/root/usr/share/doc/ottervane/html/index.htm" || fail "index.htm lists no pages"

# Every library the tool needs is covered by a dependency on the Debian
# package that holds it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g')
needed=$(readelf -d "$tool" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "the tool needs no libraries?"
for soname in $needed; do
  path=$(ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64/ && !found {print $NF; found = 1}')
  [ -n "$path" ] || fail "$soname is not installed here"
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | sed -n "1s/:.*//p") ||
    owner=$(dpkg -S "$path" | sed -n "1s/:.*//p")
  echo "$soname -> $owner"
  grep -qxF "$owner" <<<"$depends_names" || fail "no dependency on $owner for $soname"
done
for package in libcurl4 libsodium23; do
  grep -qxF "$package" <<<"$depends_names" || fail "no dependency on $package"
done

# The manual page renders without warnings and names every command and
# option of the help texts.
page=$scratch/root/usr/share/man/man1/ottervane.1.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot show the page"
[ -z "$warnings" ] || fail "man warns: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
grep -q "ottervane $version" <<<"$text" || fail "the page does not carry the version"
commands=$("$tool" --help | awk '/^Commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} on && /^$/ {on = 0}')
[ -n "$commands" ] || fail "no commands in --help"
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$text" || fail "the page has no command $command"
  for option in $("$tool" "$command" --help | grep -oE '^ +--[a-z-]+' | tr -d ' '); do
    grep -qE "^ +$option( |$)" <<<"$text" || fail "the page has no option $option (of $command)"
  done
done
# The option lists read as the help texts do: every entry of a nested list
# (the schedule kinds) carries its whole description, its continuation lines
# included, and nothing of it lands under another entry.
flat=$(tr -s ' \t\n' '   ' <<<"$text" | sed 's/‐ //g')
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  grep -qF -- "$entry" <<<"$flat" || fail "the page does not read: $entry"
done < <("$tool" add --help | python3 -c '
import re, sys
entries, current = [], None
for line in sys.stdin:
    nested = re.match(r"^ {28}(\S+)(?: {2,}(\S.*))?$", line.rstrip("\n"))
    more = re.match(r"^ {40,}(\S.*)$", line.rstrip("\n"))
    if more and current is not None:
        current[1].append(more.group(1))
    elif nested and nested.group(2):
        current = (nested.group(1), [nested.group(2)])
        entries.append(current)
    else:
        current = None
for term, text in entries:
    print(term + " " + " ".join(text))
')
echo "ok"
