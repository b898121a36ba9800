#!/usr/bin/env bash
# Remakes the README's screenshots (docs/screenshots/*.png) from the built program, under Xvfb
# and openbox, with a throw-away home folder holding a small fixture folder. Needs xvfb, openbox,
# xdotool and imagemagick (scripts/install-deps.sh installs them); build first (`make build`).
#   scripts/screenshots.sh [EXECUTABLE]     (default build/bin/ravendole)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$here/build/bin/ravendole}")
out="$here/docs/screenshots"
display=":${RV_SCREENSHOT_DISPLAY:-73}"
[ -x "$exe" ] || { echo "no executable at $exe: run make build first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/rv-screenshots-XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    case "$work" in /tmp/rv-screenshots-*|"${TMPDIR:-/tmp}"/rv-screenshots-*) rm -rf -- "$work" ;; esac
}
trap cleanup EXIT

# A fresh user: nothing of the real home is read or written.
# The XDG folders lie outside the home folder, so that the pictures show only the fixture there.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp"
export XDG_RUNTIME_DIR="$work/run" RAVENDOLE_UPDATE_URL="http://127.0.0.1:1/version"
export LANG=fr_FR.UTF-8 QT_QPA_PLATFORM=xcb DISPLAY="$display"
unset XDG_CONFIG_DIRS SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The fixture: a small project folder with sub-folders of different weights.
fixture="$HOME/Projets"
make_file() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/urandom > "$1"; }
make_file "$fixture/Rapport annuel.odt" 48000
make_file "$fixture/Budget 2026.xlsx" 23000
make_file "$fixture/Notes.txt" 1800
make_file "$fixture/Photos/plage.jpg" 900000
make_file "$fixture/Photos/montagne.jpg" 650000
make_file "$fixture/Photos/ville.jpg" 420000
make_file "$fixture/Archives/2024.zip" 1500000
make_file "$fixture/Archives/2025.zip" 1100000
make_file "$fixture/Musique/concert.ogg" 2400000
make_file "$fixture/Sources/main.cpp" 5200
make_file "$fixture/Sources/notes du projet.md" 3100
printf 'Liste des courses\n' > "$fixture/courses.txt"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# Waits until a window whose title matches $1 is shown; prints its id.
window() { xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | tail -n 1; }
shot() { sleep 1.5; import -window "$1" "$out/$2"; echo "$out/$2"; }
keys() { xdotool key --delay 120 "$@"; sleep 0.8; }
# Clicks at a place inside a window (x y from its top-left corner).
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.8; }

"$exe" >"$work/program.log" 2>&1 &
pids+=($!)
# First start: the language chooser; French is preselected.
chooser=$(window '^Ravendole$')
xdotool windowactivate --sync "$chooser"
keys Return

main=$(window 'Ravendole')
xdotool windowactivate --sync "$main"
sleep 2
# Go to the fixture folder through the path box, then select the photos folder.
keys ctrl+l
xdotool type --delay 20 "$fixture"
keys Return
sleep 1.5
mkdir -p "$out"
shot "$main" main-window.png

# The search window, looking for pictures and texts in the fixture folder.
keys ctrl+alt+f
search=$(window '^Recherches$')
xdotool windowactivate --sync "$search"
click "$search" 400 90                 # the masks
keys ctrl+a
xdotool type --delay 20 '*.jpg; *.txt; *.md'
click "$search" 853 82                 # start
shot "$search" search.png
xdotool windowclose "$search" 2>/dev/null || keys Escape

# The size chart of the fixture folder's sub-folders.
xdotool windowactivate --sync "$main"
click "$main" 430 60                   # the "Graphiques" tab
sleep 2
shot "$main" size-chart.png
