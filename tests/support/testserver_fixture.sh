#!/bin/sh
# The CTest fixture of the Windows build: starts the native
# ottervane-testserver that the tests under Wine reach, and stops it.
#   testserver_fixture.sh start SERVER STATE-DIR
#   testserver_fixture.sh stop  SERVER STATE-DIR
# Without a native server the tests that need it are skipped, and say so.
action=$1
server=$2
state=$3

stop_server() {
  if [ -f "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null
    rm -f "$state/pid"
  fi
  rm -f "$state/info"
}

case "$action" in
  start)
    mkdir -p "$state"
    stop_server
    if [ ! -x "$server" ]; then
      echo "$server is not built: the loopback test server is not running, and the HTTP tests under Wine are skipped"
      exit 0
    fi
    # Its output goes to a file, so that CTest does not wait for it; it ends
    # by itself should the cleanup never run.
    "$server" --control --cert-dir "$state" --info-file "$state/info" --exit-after 1800 \
      </dev/null >"$state/log" 2>&1 &
    echo $! >"$state/pid"
    tries=0
    while [ ! -f "$state/info" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 200 ]; then
        echo "ottervane-testserver did not start:"
        cat "$state/log"
        stop_server
        exit 1
      fi
      sleep 0.05
    done
    cat "$state/info"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop SERVER STATE-DIR" >&2
    exit 2
    ;;
esac
