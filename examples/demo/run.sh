#!/usr/bin/env bash
# make demo: a real mail run against three simulated boards in a scratch copy
# of this directory. nrover-board serves the boards over telnet on loopback
# ports and nrover calls them through its virtual modem (NROVER_COM1=telnet):
# Alpha is busy on the first pass and answers on the second (bulletins, a REP
# upload and a QWK download by ZMODEM through its TOMCAT door), Beta takes a
# posted message and sends a download batch, Gamma has a long login and takes
# an upload. On a terminal the status screen shows it live; without one the
# run is headless and prints a line per activity.
#
# From the source tree it takes the programs of the build directory given
# (build/ by default); installed (make install, the Debian package), without
# an argument, it takes nrover and nrover-board from PATH.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ] && [ ! -f "$root/CMakeLists.txt" ]; then
    bin=$(command -v nrover) || { echo "run.sh: nrover is not on PATH" >&2; exit 1; }
    board_bin=$(command -v nrover-board) || { echo "run.sh: nrover-board is not on PATH" >&2; exit 1; }
else
    build=${1:-build} # the build directory, absolute or under the source tree
    [[ $build == /* ]] || build="$root/$build"
    bin="$build/nrover"
    board_bin="$build/nrover-board"
    for b in "$bin" "$board_bin"; do
        [ -x "$b" ] || { echo "run.sh: $b is missing; run make build first" >&2; exit 1; }
    done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nrover-demo.XXXXXX")
cp "$demo"/{nrover.cfg,bbsinfo.nr,demo.ses,beta.msg,upload.txt} "$work"
cp -r "$demo/mail" "$demo/board" "$work"
cd "$work"

board=
stop_board() {
    if [ -n "$board" ]; then
        kill "$board" 2>/dev/null || true
        wait "$board" 2>/dev/null || true
        board=
    fi
}
trap stop_board EXIT
trap 'exit 130' INT TERM HUP

# Starts the boards; prints nothing and fails when they cannot listen.
start_board() {
    : > board/ports.txt
    "$board_bin" "$@" --calls calls board/boards.conf > board/ports.txt 2>> board.log &
    board=$!
    for _ in $(seq 100); do
        [ "$(wc -l < board/ports.txt)" -ge 3 ] && return 0
        kill -0 "$board" 2>/dev/null || { wait "$board" || true; board=; return 1; }
        sleep 0.05
    done
    return 1
}

# The boards listen at the ports of their phones; when those are taken, on
# ports the system chooses, written into this copy of the BBS directory.
if ! start_board --telnet; then
    stop_board
    start_board --telnet 0 || { echo "run.sh: the boards did not start:" >&2; cat board.log >&2; exit 1; }
    while read -r name address; do
        sed -i "s/^\"$name\",\"[^\"]*\"/\"$name\",\"$address\"/" bbsinfo.nr
    done < board/ports.txt
fi

status=0
NROVER_COM1=telnet "$bin" demo.ses || status=$?
stop_board

echo
echo "nrover ended with status $status. The results are in $work:"
show() { [ -e "$1" ] && printf '  %-26s %s\n' "$1" "$2"; return 0; }
show REPORT.TXT "the session report"
for log in ALPHA.0 BETA.0 GAMMA.0; do show "$log" "capture log of the call"; done
show mail/ALPHA.QWK "the mail packet fetched from Alpha's door"
show NEWS.TXT "download batch from Beta"
show TOOLS.ZIP "download batch from Beta"
show bbsinfo.nr "the BBS directory, rewritten: requests cleared"
for t in calls/*.transcript; do show "$t" "what that board received"; done
for d in calls/*/; do
    for f in "$d"*; do show "$f" "a file the board received"; done
done
show board.log "the board tool's log"
exit "$status"
