#!/usr/bin/env bash
# Tries the search and translate windows as a new user would, under Xvfb, and keeps what they
# showed as pictures in docs/: a search and a replacement over a copy of tests/gui/data/mixed
# (files in UTF-8, Shift_JIS, EUC-JP and UTF-16), and a translation through a real Apertium server
# on the loopback interface. Typing and clicking go through xdotool; nothing outside runs on
# anything but the virtual display and 127.0.0.1.
#   bash docs/make-screenshots.sh      (after bash scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kelvora=${KELVORA_BUILD_DIR:-$root/build}/app/gui/kelvora
[ -x "$kelvora" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }
"$root/scripts/install-deps.sh"
"$root/scripts/install-packages.sh" xdotool imagemagick

work=$(mktemp -d)
port=2739
cleanup() {
  XDG_CACHE_HOME=$work/cache bash "$root/scripts/start-apertium.sh" --stop "$port" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A new user: no settings yet, except where the Apertium server of this run listens.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache no_proxy=127.0.0.1,localhost
mkdir -p "$XDG_CONFIG_HOME/kelvora" "$work/documents"
printf '[translation]\napertium_host = 127.0.0.1:%s\n' "$port" >"$XDG_CONFIG_HOME/kelvora/kelvora.ini"
cp -r "$root/tests/gui/data/mixed" "$work/documents/メモ"
bash "$root/scripts/start-apertium.sh" "$port"

export KELVORA="$kelvora" DOCS="$root/docs" FOLDER="$work/documents/メモ"
xvfb-run -a -s "-screen 0 1280x900x24" bash -s <<'SESSION'
set -euo pipefail
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
shot() { sleep 1; import -window "$1" "$DOCS/$2"; echo "wrote docs/$2" >&2; }
# Closes the window with Ctrl+W and waits for the program to end (a popup open is dismissed first).
finish() {
  xdotool key Escape ctrl+w
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.2; done
  echo "the window did not close" >&2
  kill "$1"
}

"$KELVORA" --search &
pid=$!
search=$(window "Kelvora — Search")
xdotool windowactivate --sync "$search" 2>/dev/null || xdotool windowfocus --sync "$search"
xdotool type --delay 40 "検索語"
xdotool key Tab
xdotool type --delay 40 "置換後"
xdotool key Tab
xdotool type --delay 20 "$FOLDER"
xdotool key Return
sleep 3
shot "$search" search-window.png
xdotool key alt+r
sleep 3
question=$(xdotool search --onlyvisible --name "Kelvora — Search" | grep -v "^$search\$" | head -1 || true)
[ -n "$question" ] && shot "$question" search-replace-question.png
xdotool key Return
sleep 3
shot "$search" search-replaced.png
# The new word, found in every file in its own encoding.
xdotool mousemove --window "$search" 400 22 click 1
xdotool key ctrl+a
xdotool type --delay 40 "置換後"
xdotool key Return
sleep 3
shot "$search" search-after-replace.png
finish "$pid"

"$KELVORA" --translate &
pid=$!
translate=$(window "Kelvora — Translate")
xdotool windowactivate --sync "$translate" 2>/dev/null || xdotool windowfocus --sync "$translate"
xdotool type --delay 40 "The house is red. The old library opens at nine."
xdotool key alt+t
sleep 6
shot "$translate" translate-window.png
finish "$pid"
SESSION
