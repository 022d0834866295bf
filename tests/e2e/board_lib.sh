# Helpers for the end-to-end tests that run nrover against nrover-board.
# Source it from a test; it sets `set -euo pipefail`, makes a scratch
# directory, enters it and cleans up on exit (the board is stopped; on a
# failure the logs are shown first).
set -euo pipefail
: "${NROVER_BIN:?}" "${NROVER_SRC:?}" "${NROVER_BUILD:?}"
BOARD_BIN="$NROVER_BUILD/nrover-board"
work=$(mktemp -d "${TMPDIR:-/tmp}/nrover-board-e2e.XXXXXX")
board_pid=
stop_boards() {
    [ -n "$board_pid" ] && { kill "$board_pid" 2>/dev/null || true; wait "$board_pid" 2>/dev/null || true; }
    board_pid=
}
cleanup() {
    local status=$?
    stop_boards
    if [ "$status" -ne 0 ]; then
        for f in out.txt err.txt board.log REPORT.TXT calls/*.transcript; do
            [ -f "$f" ] && { echo "---- $f"; cat -v "$f"; }
        done
    fi
    if [ -n "${NROVER_E2E_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
    return "$status"
}
trap cleanup EXIT

# scratch NAME: a fresh directory of the scratch area to work in, with mail/.
scratch() {
    stop_boards
    mkdir -p "$work/$1/mail"
    cd "$work/$1"
}
scratch run

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# nrover.cfg: the caller of the simulated boards, rz -b / sz -b, packets in mail.
write_settings() {
    printf '%s\r\n' '"JOHN DOE"' 555-0000 071565 N 3 'rz -b' 'sz -b' ATZ ATDT '' '' \
        REPORT.TXT 1 N N mail > nrover.cfg
}

# bbs_record NAME PHONE PASSWORD [FIELD=VALUE ...]: appends a record to
# bbsinfo.nr with the simulated board's menu commands, door 7 and the packet
# ID NAME in capitals; FIELD=VALUE sets field FIELD (1 to 55).
bbs_record() {
    local -a f
    local i
    for i in $(seq 1 55); do f[i]=""; done
    f[1]=$1 f[2]=$2 f[3]=2400 f[4]=$3 f[50]=B f[51]=F f[52]=M f[53]=Q f[54]=7 f[55]=${1^^}
    shift 3
    local kv
    for kv in "$@"; do f[${kv%%=*}]=${kv#*=}; done
    fields() {
        local out="" sep="" n
        for n in "$@"; do out+="$sep\"${f[n]}\""; sep=,; done
        printf '%s\r\n' "$out"
    }
    {
        fields 1 2 3 4
        fields 5
        fields 6 7
        fields 8 9
        for i in $(seq 10 19); do fields "$i"; done
        for i in $(seq 20 3 49); do fields "$i" $((i + 1)) $((i + 2)); done
        fields 50 51 52 53 54 55
    } >> bbsinfo.nr
}

write_session() {
    printf '%s\r\n' "$@" > test.ses
}

# start_boards MODE CONFIG: starts nrover-board --telnet 0 or --pty on the
# config, its transcripts in calls/. Sets board_pid and then, for telnet,
# board_address[NAME] (127.0.0.1:port); for pty, board_pty (the slave path).
declare -A board_address
board_pty=
start_boards() {
    local mode=$1 config=$2 want
    if [ "$mode" = telnet ]; then
        want=$(grep -c '^name *=' "$config")
        "$BOARD_BIN" --telnet 0 --calls calls "$config" > board.out 2> board.log &
    else
        want=1
        "$BOARD_BIN" --pty --calls calls "$config" > board.out 2> board.log &
    fi
    board_pid=$!
    for _ in $(seq 100); do
        [ -s board.out ] && [ "$(wc -l < board.out)" -ge "$want" ] && break
        kill -0 "$board_pid" 2>/dev/null || fail "nrover-board did not start"
        sleep 0.05
    done
    [ "$(wc -l < board.out)" -ge "$want" ] || fail "nrover-board did not say where it is"
    if [ "$mode" = telnet ]; then
        local name address
        while read -r name address; do board_address[$name]=$address; done < board.out
    else
        board_pty=$(head -1 board.out)
    fi
}

# phone MODE NAME PTY_NUMBER: the dial string of a board, for the directory.
phone() {
    if [ "$1" = telnet ]; then echo "${board_address[$2]}"; else echo "$3"; fi
}

# run_nrover MODE [faketime]: runs the session headless with COM1 on the
# boards; sets nrover_status. With faketime the program's clock runs ten
# times as fast, which shortens its pauses; the boards keep real time.
# libfaketime is preloaded directly: the faketime wrapper keeps semaphores in
# /dev/shm named by its pid, and one left behind by a killed run makes a later
# wrapper with that pid fail.
run_nrover() {
    local com1=telnet
    [ "$1" = pty ] && com1=$board_pty
    local -a env=()
    if [ "${2:-}" = faketime ]; then
        local lib
        lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
        [ -n "$lib" ] || fail "libfaketime is not installed"
        env=(LD_PRELOAD="$lib" FAKETIME="+0 x10")
    fi
    nrover_status=0
    env "${env[@]}" NROVER_COM1="$com1" timeout 300 "$NROVER_BIN" test.ses > out.txt 2> err.txt ||
        nrover_status=$?
}

# Lines of a board's call transcript that are units the board read.
units() {
    sed -n 's/^> \{0,1\}//p' "calls/$1.transcript"
}

# Random bytes with the ones a line must not touch: IAC, CR NUL, CR LF, "+++".
binary_file() {
    { head -c "$2" /dev/urandom; printf '+++\r\0\377\377\r\n\377\375\000+++'; head -c 999 /dev/urandom; } > "$1"
}
