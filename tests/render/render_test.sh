#!/bin/sh
# The mirror opens in a browser as the site does.  Serves the fixture site
# in site/ with nginx on 127.0.0.1, mirrors it with the ottervane tool,
# then screenshots every page with headless Chromium twice: from the server,
# and from the mirror through file:// with every network request refused
# (a dead proxy for every address, loopback included).  The two pictures of
# each page must agree: ImageMagick's normalised RMSE at most BOUND.
#
#   render_test.sh OTTERVANE SITE_DIR OUT_DIR
#
# Exits 77 (skipped) when nginx, Chromium or ImageMagick is missing.
set -u
tool=$1
site=$2
out=$3
bound=0.01

for t in nginx chromium compare convert; do
  command -v "$t" >/dev/null 2>&1 || { echo "skipped: $t is not installed"; exit 77; }
done
font=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
[ -f "$font" ] || { echo "skipped: $font is missing (fonts-dejavu-core)"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
rm -rf "$out"
mkdir -p "$out"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free loopback port: the first that nginx can listen on.
mkdir -p "$work/run" "$work/www"
port=""
for try in 1 2 3 4 5 6 7 8; do
  p=$(( 20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 40000 ))
  cat >"$work/nginx.conf" <<CONF
worker_processes 1;
error_log $work/run/error.log;
pid $work/run/nginx.pid;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type text/html;
  access_log off;
  client_body_temp_path $work/run/body;
  proxy_temp_path $work/run/proxy;
  fastcgi_temp_path $work/run/fastcgi;
  uwsgi_temp_path $work/run/uwsgi;
  scgi_temp_path $work/run/scgi;
  server {
    listen 127.0.0.1:$p;
    root $work/www;
    location ~ \.php\$ { types { } default_type text/html; }
  }
}
CONF
  if nginx -c "$work/nginx.conf" -p "$work/run" 2>/dev/null; then
    port=$p
    nginx_pid=$(cat "$work/run/nginx.pid")
    break
  fi
done
[ -n "$port" ] || { echo "FAILED: nginx did not start"; cat "$work/run/error.log"; exit 1; }

# The site: its pages and stylesheets as written, its pictures and font
# made here.  "localhost" is another host of the same server (a delivery
# host for pictures).
cp -R "$site" "$work/www/site"
for f in "$work/www/site/index.htm" "$work/www/site/base.htm"; do
  sed -i "s|@CDN@|localhost:$port|g; s|@SITE@|127.0.0.1:$port/site|g" "$f"
done
mkdir -p "$work/www/site/img" "$work/www/site/fonts" "$work/www/cdn"
convert -size 64x64 gradient:red-blue "$work/www/site/img/small.png"
convert -size 128x128 gradient:yellow-green "$work/www/site/img/big.png"
convert -size 8x120 gradient:'#bbddff'-'#f4f4f4' "$work/www/site/img/bg.png"
convert -size 16x16 pattern:checkerboard -fill '#ffe0c0' -opaque white "$work/www/site/img/box.png"
convert -size 32x32 xc:orange "$work/www/cdn/logo.png"
cp "$font" "$work/www/site/fonts/fixture.ttf"
chmod -R a+rX "$work/www"

# The mirror, by a fresh tool of its own.
mkdir -p "$work/home"
if ! HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="" \
    "$tool" mirror "http://127.0.0.1:$port/site/index.htm" "$work/mirror/" >"$out/mirror.log" 2>&1; then
  echo "FAILED: the mirror run failed"
  cat "$out/mirror.log"
  exit 1
fi
(cd "$work/mirror" && find . -type f | sort) >"$out/mirror-files.txt"

shot() {  # shot URL FILE [offline]
  profile=$(mktemp -d)
  set -- "$1" "$2" ${3:+--proxy-server=127.0.0.1:9 --proxy-bypass-list=<-loopback>}
  url=$1
  file=$2
  shift 2
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$profile" --window-size=800,600 --virtual-time-budget=3000 \
    "$@" --screenshot="$file" "$url" >/dev/null 2>&1
  rm -rf "$profile"
  [ -s "$file" ]
}

failed=0
# URL path below /site/, and the file the mirror must hold for it.
while read -r path local; do
  name=$(echo "$local" | tr '/&%' '__-')
  online="$out/$name.site.png"
  offline="$out/$name.mirror.png"
  if [ ! -f "$work/mirror/$local" ]; then
    echo "FAILED: $path: the mirror has no $local"
    failed=1
    continue
  fi
  # A browser decodes a file URL before it opens the file: "%" is written %25.
  fileUrl="file://$work/mirror/$(echo "$local" | sed 's/%/%25/g')"
  if ! shot "http://127.0.0.1:$port/site/$path" "$online" || ! shot "$fileUrl" "$offline" offline; then
    echo "FAILED: $path: no screenshot"
    failed=1
    continue
  fi
  rmse=$(compare -metric RMSE "$online" "$offline" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  if [ -z "$rmse" ] || awk -v r="$rmse" -v b="$bound" 'BEGIN { exit !(r > b) }'; then
    echo "FAILED: $path: the mirror looks otherwise (RMSE ${rmse:-unknown}, bound $bound)"
    failed=1
  else
    echo "ok: $path as $local (RMSE $rmse)"
  fi
done <<PAGES
index.htm index.htm
list.htm?page=2&sort=up list.htm_&q&_page=2&sort=up.htm
index.php index.php.htm
about about/default0.htm
a%20b.htm a%20b.htm
caf%C3%A9.htm caf%C3%A9.htm
base.htm base.htm
PAGES
exit $failed
