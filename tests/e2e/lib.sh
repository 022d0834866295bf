# Helpers of the end-to-end scripts. Source it first: it makes the scratch
# directory $E2E_WORK and a trap that stops every process a script started
# through these helpers (modems, the program, tmux servers) and removes the
# directory; E2E_KEEP=1 keeps the directory for a look after a failure.
# Needs NROVER_BIN and NROVER_SRC in the environment (ctest sets them).
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/nrover-e2e.XXXXXX")
E2E_PIDS=()
E2E_SOCKETS=()
E2E_MODEM="$NROVER_SRC/tests/e2e/pty_modem.py"

e2e_cleanup() {
    local pid sock pane
    for sock in "${E2E_SOCKETS[@]}"; do
        # What still runs in the pane goes with it, not seconds later.
        pane=$(tmux -L "$sock" display -p -t e2e '#{pane_pid}' 2>/dev/null || true)
        [ -z "$pane" ] || E2E_PIDS+=($(pgrep -s "$pane" || true))
        tmux -L "$sock" kill-server 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ "${E2E_KEEP:-0}" = 1 ]; then echo "kept $E2E_WORK" >&2; else rm -rf "$E2E_WORK"; fi
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# Runs the program faster than real time: its pauses (hang-up, pop-ups) and
# clock run 20 times as fast. Prefix a command with "${FAST[@]}".
FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1 || true)
[ -n "$FAKETIME_LIB" ] || fail "libfaketime not installed"
# ASan wants to come first among the preloads; it still works behind faketime.
FAST=(env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x20"
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")

# start_modem DIR ARGS...: the pty modem in DIR (log in DIR/modem.log, board
# steps in DIR/steps.log); sets MODEM_TTY and MODEM_PID.
start_modem() {
    local dir=$1
    shift
    python3 "$E2E_MODEM" --log "$dir/modem.log" --steps "$dir/steps.log" "$@" > "$dir/slave.txt" &
    MODEM_PID=$!
    E2E_PIDS+=("$MODEM_PID")
    wait_until 10 test -s "$dir/slave.txt" || fail "the pty modem did not start"
    MODEM_TTY=$(head -1 "$dir/slave.txt")
}

stop_modem() {
    kill "$MODEM_PID" 2>/dev/null || true
    wait "$MODEM_PID" 2>/dev/null || true
}

# start_program DIR ARGS...: the program in DIR, headless (output in
# DIR/out.txt and DIR/err.txt), at FAST speed, on the modem of start_modem,
# as the leader of a session of its own so that whatever it leaves running
# can be found. Sets PROGRAM_PID.
start_program() {
    local dir=$1
    shift
    (cd "$dir" && NROVER_COM1=$MODEM_TTY exec setsid "${FAST[@]}" "$NROVER_BIN" "$@" \
        > out.txt 2> err.txt) &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# program_exit SECONDS: waits for the program to end; sets PROGRAM_STATUS.
program_exit() {
    wait_until "$1" program_gone || fail "the program still runs after $1 s"
    PROGRAM_STATUS=0
    wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
}

program_gone() {
    ! kill -0 "$PROGRAM_PID" 2>/dev/null || [[ "$(ps -o stat= -p "$PROGRAM_PID")" == Z* ]]
}

# Nothing the program started is still running: no process is left in its
# session (SESSION_ID, its own by default). Processes that were just sent a
# signal get two seconds to go.
check_no_leftovers() {
    wait_until 2 no_leftovers ||
        fail "processes left behind: $(ps -o pid,stat,cmd -p "$(pgrep -d, -s "${SESSION_ID:-$PROGRAM_PID}")")"
}

no_leftovers() {
    [ -z "$(pgrep -r D,R,S,T,t -s "${SESSION_ID:-$PROGRAM_PID}" | grep -vx "$PROGRAM_PID")" ]
}

# No live process is left in process group $1 (a zombie has ended: it only
# waits for whoever inherited it to take note).
group_gone() {
    [ -z "$(pgrep -r D,R,S,T,t -g "$1")" ]
}

# plain_lines FILE: the headless output without the time and the board's
# name that lead its lines ("14:05:09 Alpha: Connected" reads "Connected").
plain_lines() {
    sed -E 's/^[0-9]{2}:[0-9]{2}:[0-9]{2} ([^:]*: )?//' "$1"
}

# has_line TEXT: the headless output in $dir/out.txt holds TEXT as an
# activity line of its own, past its time and board.
has_line() {
    grep -qxF "$1" <(plain_lines "$dir/out.txt")
}

# What the program sent to the modem and the board, as one text.
modem_received() {
    python3 -c 'import sys
sys.stdout.buffer.write(bytes(int(l.split()[1]) for l in open(sys.argv[1])))' "$1/modem.log"
}

# full_board PASSWORD NAME...: a board script (for --board) that logs in
# JOHN DOE with PASSWORD, walks the menus a record with no optional jobs but
# the download batch of NAME... (if any) goes through, and drops the line at
# log-off.
full_board() {
    python3 - "$@" <<'PY'
import json, re, sys
password, names = sys.argv[1], sys.argv[2:]
menu = lambda title: "\r\n" + title + ": "
steps = [("JOHN DOE;" + password, menu("MAIN MENU")),
         ("H", ""), ("E", ""), ("", menu("MAIN MENU")),
         ("M", menu("MESSAGE MENU")), ("R", ""), ("", ""), ("", menu("MESSAGE MENU")),
         ("Q", menu("MAIN MENU")), ("F", menu("FILE MENU"))]
if names:
    steps += [("D", "\r\nSELECT: "), ("Z", "")] + [(n, "") for n in names]
    steps += [("", ""), ("Y", "\r\nREADY TO SEND "), ("", ""), ("", menu("FILE MENU"))]
steps += [("Q", menu("MAIN MENU"))]
script = [{"on": re.escape(on), "send": send} for on, send in steps]
script.append({"on": "g;y", "send": "\r\nGoodbye!\r\n", "hangup": True})
print(json.dumps({"greeting": "\r\nTest board\r\nFIRST NAME? ", "script": script}))
PY
}

# check_hangups DIR COUNT [SECOND]: the program sent COUNT hang-up
# sequences to the modem of DIR, each part one SECOND (default 1.0; 0.05
# under FAST) after the one before: without the pauses around "+++" a modem
# would not leave the connection.
check_hangups() {
    python3 - "$1/modem.log" "$2" "${3:-1.0}" <<'PY'
import re, sys
log, count, second = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
events = [(float(t), int(b)) for t, b in (l.split() for l in open(log))]
text = bytes(b for _, b in events).decode("latin-1")
times = [t for t, _ in events]
sequence = ["+++", "ATH0\r", "ATE1 S11=55 S7=45 S0=0 V1 X4 M0\r", "+++", "ATH0\r"]
starts = [m.start() for m in re.finditer(re.escape("".join(sequence)), text)]
assert len(starts) == count, f"expected {count} hang-up sequences, found {len(starts)}: {text!r}"
for s in starts:
    offsets, pos = [], s
    for part in sequence:
        offsets.append(times[pos])
        pos += len(part)
    gaps = [b - a for a, b in zip(offsets, offsets[1:])]
    assert all(0.8 * second <= g <= 1.6 * second + 0.05 for g in gaps), f"hang-up gaps {gaps}"
PY
}

# write_cfg DIR [N=VALUE...]: nrover.cfg with the sixteen settings, setting N
# replaced by VALUE.
write_cfg() {
    local dir=$1
    shift
    local cfg=("" "JOHN DOE" "555-0000" "071565" "N" "2" "true" "true" "ATZ" "ATDT" "" ""
               "REPORT.TXT" "1" "N" "N" "mail")
    local kv
    for kv in "$@"; do cfg[${kv%%=*}]=${kv#*=}; done
    : > "$dir/nrover.cfg"
    for kv in "${cfg[@]:1}"; do printf '"%s"\r\n' "$kv" >> "$dir/nrover.cfg"; done
}

# record NAME PHONE PASSWORD [N=VALUE...]: the 55 fields of one board in REC
# (REC[1] to REC[55]): speed 2400, the menu commands B, F, M and Q, packet ID
# the name in capitals, everything else empty unless given.
record() {
    REC=("" "$1" "$2" "2400" "$3")
    local i kv
    for i in $(seq 5 55); do REC[i]=""; done
    REC[50]=B REC[51]=F REC[52]=M REC[53]=Q REC[55]=${1^^}
    shift 3
    for kv in "$@"; do REC[${kv%%=*}]=${kv#*=}; done
}

# REC as the program writes it: 25 lines, every field quoted.
record_layout() {
    local q=()
    local i
    for i in $(seq 1 55); do q[i]="\"${REC[i]}\""; done
    printf '%s,%s,%s,%s\r\n%s\r\n%s,%s\r\n%s,%s\r\n' "${q[@]:1:9}"
    printf '%s\r\n' "${q[@]:10:10}"
    printf '%s,%s,%s\r\n' "${q[@]:20:30}"
    printf '%s,%s,%s,%s,%s,%s\r\n' "${q[@]:50:6}"
}

# REC written by hand, one bare value a line: loads the same, rewrites as
# record_layout.
record_by_value() {
    printf '%s\r\n' "${REC[@]:1:55}"
}

# tmux_start NAME DIR: a private tmux server with one 80x25 pane running sh in
# DIR; its raw output (what the pane's programs write) goes to DIR/pane.raw.
# Sets TMUX_SOCK. Further commands: tmux_do ARGS... (e.g. tmux_do send-keys x).
tmux_start() {
    TMUX_SOCK="nrover-e2e-$$-$1"
    E2E_SOCKETS+=("$TMUX_SOCK")
    # Titles, renames and passthrough allowed: a sequence that slipped through
    # would show.
    printf '%s\n' "set -g status off" "set -g default-size 80x25" "set -g history-limit 0" \
        "set -g allow-rename on" "set -g allow-passthrough on" "set -g automatic-rename off" \
        > "$2/tmux.conf"
    (cd "$2" && env -u TMUX tmux -L "$TMUX_SOCK" -f "$2/tmux.conf" \
        new-session -d -x 80 -y 25 -s e2e -n e2e "PS1='\$ ' exec sh")
    tmux_do pipe-pane -o -t e2e "cat >> '$2/pane.raw'"
    wait_until 5 tmux_shows '^\$' || fail "no shell prompt in the tmux pane"
}

tmux_do() {
    tmux -L "$TMUX_SOCK" "$@"
}

# The pane as text, for a look after a failure.
tmux_screen() {
    tmux_do capture-pane -p -t e2e
}

# tmux_capture FILE: the pane's glyphs and colours, for check_screen.
tmux_capture() {
    tmux_do capture-pane -p -e -N -t e2e > "$1"
}

# tmux_shows REGEX: the pane shows a line that matches.
tmux_shows() {
    tmux_do capture-pane -p -t e2e | grep -qE -- "$1"
}

tmux_wait_for() {
    # A condition, not a delay: the limit only has to outlast a loaded machine.
    wait_until "${2:-60}" tmux_shows "$1" || {
        tmux_screen >&2
        fail "the pane never showed /$1/"
    }
}

# tmux_run DIR COMMAND: types COMMAND into the pane's shell; its exit status
# lands in DIR/status.txt.
tmux_run() {
    rm -f "$1/status.txt"
    tmux_do send-keys -t e2e "$2; echo \$? > status.txt" Enter
}

tmux_wait_status() {
    wait_until "${2:-30}" test -s "$1/status.txt" || {
        tmux_screen >&2
        fail "the program did not end"
    }
    cat "$1/status.txt"
}

# The user's terminal after the program: line editing and echo on, the
# cursor shown, the normal screen (not the alternate one) and a shell that
# answers.
check_pane_sane() {
    local dir=$1
    tmux_do send-keys -t e2e "stty -a > stty.txt; echo pane-is-back" Enter
    tmux_wait_for '^pane-is-back' 10
    local modes
    modes=$(tr ' ;' '\n\n' < "$dir/stty.txt")
    grep -qx icanon <<<"$modes" || fail "icanon is off after the program: $(cat "$dir/stty.txt")"
    grep -qx echo <<<"$modes" || fail "echo is off after the program: $(cat "$dir/stty.txt")"
    grep -qx icrnl <<<"$modes" || fail "icrnl is off after the program"
    grep -qx opost <<<"$modes" || fail "opost is off after the program"
    [ "$(tmux_do display -p -t e2e '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
    [ "$(tmux_do display -p -t e2e '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
}

# check_screen CAPTURE < EXPECTATIONS: see screen_check.py.
check_screen() {
    python3 "$NROVER_SRC/tests/e2e/screen_check.py" "$1" || {
        echo "--- the pane:" >&2
        sed 's/\x1b\[[0-9;]*m//g' "$1" >&2
        fail "screen $1 not as expected"
    }
}
