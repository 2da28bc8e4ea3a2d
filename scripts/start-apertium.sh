#!/usr/bin/env bash
# Starts an Apertium translation server (APy with the English-Spanish data) on 127.0.0.1 for
# the "apertium" service of kelvora-cli translate, in the background, and waits until it serves.
#   bash scripts/start-apertium.sh [PORT]          start on PORT (default 2737, the service's default
#                                                  host); nothing happens when a server answers there
#   bash scripts/start-apertium.sh --stop [PORT]   stop the server this script started on PORT
# The process id and APy's log are kept in $XDG_CACHE_HOME/kelvora (~/.cache/kelvora).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stop=false
if [ "${1:-}" = "--stop" ]; then stop=true; shift; fi
port=${1:-2737}
state=${XDG_CACHE_HOME:-$HOME/.cache}/kelvora
pidfile=$state/apertium-apy-$port.pid
log=$state/apertium-apy-$port.log

serving() {
  /usr/bin/python3 - "$port" <<'PY' 2>/dev/null
import sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
with opener.open("http://127.0.0.1:%s/listPairs" % sys.argv[1], timeout=2) as answer:
    sys.exit(0 if b"responseData" in answer.read() else 1)
PY
}

if $stop; then
  if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
    kill "$(cat "$pidfile")"
    echo "Stopped the Apertium server on 127.0.0.1:$port." >&2
  else
    echo "No Apertium server started by this script runs on port $port." >&2
  fi
  rm -f "$pidfile"
  exit 0
fi

if serving; then
  echo "An Apertium server already answers on 127.0.0.1:$port." >&2
  exit 0
fi
"$root/scripts/install-deps.sh"
mkdir -p "$state"
nohup /usr/bin/python3 "$root/scripts/apertium-loopback.py" -p "$port" /usr/share/apertium/modes >"$log" 2>&1 </dev/null &
echo $! >"$pidfile"
for _ in $(seq 1 120); do
  if serving; then
    echo "Apertium server ready on 127.0.0.1:$port (stop it with: bash scripts/start-apertium.sh --stop $port)." >&2
    exit 0
  fi
  if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
    echo "The Apertium server did not start; its log is $log:" >&2
    tail -n 20 "$log" >&2
    rm -f "$pidfile"
    exit 1
  fi
  sleep 0.5
done
echo "The Apertium server did not answer within 60 s; its log is $log." >&2
kill "$(cat "$pidfile")" 2>/dev/null || true
rm -f "$pidfile"
exit 1
