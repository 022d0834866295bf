# Helpers for the end-to-end tests that run nrover against nrover-board, on
# top of lib.sh. Source it from a test: it works in a directory of the
# scratch area (see scratch), stops the board tool on exit and then fails the
# test if the tool did not end cleanly; after a failure it shows the logs.
source "$NROVER_SRC/tests/e2e/lib.sh"
: "${NROVER_BUILD:?}"
BOARD_BIN="$NROVER_BUILD/nrover-board"
board_pid=

# Stops the boards; fails unless the tool ends cleanly (a sanitizer's report
# makes its status other than 0).
stop_boards() {
    local pid=$board_pid status=0
    board_pid=
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || status=$?
    [ "$status" -eq 0 ] || { echo "nrover-board ended with status $status" >&2; return 1; }
}

board_cleanup() {
    local status=$?
    stop_boards || status=1
    if [ "$status" -ne 0 ]; then
        local f
        for f in out.txt err.txt board.log REPORT.TXT calls/*.transcript; do
            [ -f "$f" ] && { echo "---- $f"; cat -v "$f"; }
        done
    fi
    e2e_cleanup
    return "$status"
}
trap board_cleanup EXIT

# scratch NAME: a fresh directory of the scratch area to work in, with mail/.
scratch() {
    stop_boards || fail "nrover-board did not end cleanly"
    mkdir -p "$E2E_WORK/$1/mail"
    cd "$E2E_WORK/$1"
}
scratch run

# nrover.cfg: the caller of the simulated boards, rz -b / sz -b, packets in mail.
write_settings() {
    write_cfg "$PWD" 5=3 6="rz -b" 7="sz -b"
}

# bbs_record NAME PHONE PASSWORD [FIELD=VALUE ...]: appends to bbsinfo.nr a
# record (see record in lib.sh) whose mail door is number 7, as the simulated
# board has it.
bbs_record() {
    record "$@"
    [ -n "${REC[54]}" ] || REC[54]=7
    record_layout >> bbsinfo.nr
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
    local mode=$1 config=$2 want=1
    if is_server_mode "$mode"; then
        start_server "$mode" "$config"
        return
    fi
    if [ "$mode" = telnet ]; then
        want=$(grep -c '^name *=' "$config")
        "$BOARD_BIN" --telnet 0 --calls calls "$config" > board.out 2> board.log &
    else
        "$BOARD_BIN" --pty --calls calls "$config" > board.out 2> board.log &
    fi
    board_pid=$!
    board_said() { [ -s board.out ] && [ "$(wc -l < board.out)" -ge "$want" ]; }
    wait_until 10 board_said || fail "nrover-board did not say where it is"
    if [ "$mode" = telnet ]; then
        local name address
        while read -r name address; do board_address[$name]=$address; done < board.out
    else
        board_pty=$(head -1 board.out)
    fi
}

# The modes of server_lib.sh: a real server in front of the board.
source "$NROVER_SRC/tests/e2e/server_lib.sh"

# phone MODE NAME NUMBER: the dial string of a board for the directory: its
# address over telnet, its number on the pty's modem.
phone() {
    if is_server_mode "$1"; then
        echo "$server_address"
    elif [ "$1" = telnet ]; then echo "${board_address[$2]}"; else echo "$3"; fi
}

# run_nrover MODE [fast]: runs the session headless with COM1 on the boards;
# sets nrover_status. With fast the program's clock runs faster (FAST of
# lib.sh), which shortens its pauses; the boards keep real time.
run_nrover() {
    local com1=telnet
    [ "$1" = pty ] && com1=$board_pty
    is_server_mode "$1" && com1=$server_com1
    local -a speed=()
    [ "${2:-}" = fast ] && speed=("${FAST[@]}")
    nrover_status=0
    NROVER_COM1="$com1" timeout 300 "${speed[@]}" "$NROVER_BIN" test.ses > out.txt 2> err.txt ||
        nrover_status=$?
}

# Lines of a board's call transcript that are units the board read.
units() {
    sed -n 's/^> \{0,1\}//p' "calls/$1.transcript"
}

# check_one_login [DIR]: every call transcript in DIR/calls (default .) holds
# the login line, the user's name and password, exactly once.
check_one_login() {
    local t count
    local -a transcripts=("${1:-.}"/calls/*.transcript)
    [ -e "${transcripts[0]}" ] || fail "no call transcripts in ${1:-.}/calls"
    for t in "${transcripts[@]}"; do
        count=$(grep -c '^> \{0,1\}JOHN DOE;' "$t" || true)
        [ "$count" -eq 1 ] || fail "$(basename "$t") holds the login line $count times"
    done
}

# binary_file PATH SIZE: random bytes with the ones a line must not touch
# among them: IAC, CR NUL, CR LF, "+++".
binary_file() {
    { head -c "$2" /dev/urandom; printf '+++\r\0\377\377\r\n\377\375\000+++'; head -c 999 /dev/urandom; } > "$1"
}

# asking_keys [WAIT_MS]: the config lines of a board that asks the caller's
# terminal its type, window size and cursor position before its first screen
# and waits WAIT_MS (default 60000) at most for each answer. A caller that
# answers ends the wait at once, so a long one costs nothing and holds even
# on a machine under load.
asking_keys() {
    printf 'ask_terminal = yes\nask_cursor = yes\nask_wait_ms = %s\n' "${1:-60000}"
}

# check_terminal_answers TRANSCRIPT: the board asking as asking_keys has it
# heard nrover's terminal answer every question, byte for byte: its opening
# offers (WILL and DO BINARY and SGA), DO ECHO, WILL TTYPE, WILL NAWS with
# SB NAWS 0 80 0 25, WONT NEW-ENVIRON, SB TTYPE IS "ANSI" and the cursor
# report ESC[25;80R, with nothing else but the CRs the program typed meanwhile.
check_terminal_answers() {
    local t=$1 heard
    grep -qx 'terminal: type ANSI' "$t" || fail "the board was not told the terminal type ANSI"
    grep -qx 'terminal: window 80x25' "$t" || fail "the board was not told the window 80x25"
    grep -qx 'terminal: cursor 25;80' "$t" || fail "the board got no cursor report 25;80"
    heard=$(sed -n 's/^terminal: heard //p' "$t" | sed 's/\\x0D//g')
    local offers='\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x03\xFF\xFD\x03'
    local answers='\xFF\xFD\x01\xFF\xFB\x18\xFF\xFB\x1F\xFF\xFA\x1F\x00P\x00\x19\xFF\xF0'
    local refused="\\xFF\\xFC'"
    local told='\xFF\xFA\x18\x00ANSI\xFF\xF0\x1B[25;80R'
    [ "$heard" = "$offers$answers$refused$told" ] ||
        fail "the board heard other bytes from the terminal: $heard"
}
