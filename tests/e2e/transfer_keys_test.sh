#!/usr/bin/env bash
# Esc and "-" in a real terminal (tmux) while a download trickles in at 110
# bytes a second, with real rz: the transfer is ended within 2 s of the key,
# and then the call as the key ends it anywhere: Esc aborts the session, "-"
# goes on with the next board. While the transfer runs, the clock on the
# status screen keeps ticking.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board
binary_file board/big.bin 400000
cat > board/boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
file_path = BIG.ZIP | big.bin
send_rate = 110

name = Gamma
phone = 555-1003
user = JOHN DOE
password = GAMMA
file_path = BIG.ZIP | big.bin
send_rate = 110

name = Beta
phone = 555-1002
user = JOHN DOE
password = BETA
CONF
start_boards telnet board/boards.conf

# transfer_then KEY NAME BOARD: the session BOARD, Beta in a directory of its
# own (the board's calls stay in the scratch directory), KEY typed once rz
# runs; sets dir and pane. Each case has its trickling board of its own: a
# board whose transfer was cut may go on sending for a while.
transfer_then() {
    dir=$E2E_WORK/$2
    mkdir -p "$dir/mail"
    write_cfg "$dir" 5=3 6="rz -b" 7="sz -b"
    (
        cd "$dir"
        : > bbsinfo.nr
        bbs_record "$3" "$(phone telnet "$3" 555-1001)" "${3^^}" 10=big.zip
        bbs_record Beta "$(phone telnet Beta 555-1002)" BETA
        write_session "$3" Beta
    )
    tmux_start "$2" "$dir"
    pane=$(tmux_do display -p -t e2e '#{pane_pid}')
    tmux_run "$dir" "NROVER_COM1=telnet $NROVER_BIN test.ses"
    wait_until 60 pgrep -r D,R,S,T,t -x rz -s "$pane" > /dev/null || {
        tmux_screen >&2
        fail "rz never ran"
    }
    # The clock on the status screen goes on while rz has the line.
    local before
    before=$(tmux_screen | sed -n 11p)
    wait_until 3 clock_moved "$before" || fail "the clock stood still during the transfer"
    tmux_do send-keys -t e2e "$1"
    local start=$EPOCHREALTIME
    wait_until 10 rz_gone || fail "rz still runs 10 s after the key"
    took=$(python3 -c "print(round($EPOCHREALTIME - $start, 2))")
    python3 -c "import sys; sys.exit($took > 2)" || fail "rz ended $took s after the key"
    status=$(tmux_wait_status "$dir" 60)
}
clock_moved() { [ "$(tmux_screen | sed -n 11p)" != "$1" ]; }
# A zombie has ended: it only waits for whoever inherited it to take note.
rz_gone() { ! pgrep -r D,R,S,T,t -x rz -s "$pane" > /dev/null; }

# check_cut_download BOARD: what a cut transfer leaves: no file taken, no
# folder left, the names kept, no log-off.
check_cut_download() {
    [ ! -e "$dir/BIG.ZIP" ] || fail "the cut download was taken"
    [ -z "$(find "$dir" -name '.nrover-download*')" ] || fail "a download folder was left behind"
    grep -q '"big.zip"' "$dir/bbsinfo.nr" || fail "the name of the cut download was cleared"
    units "$1-1" | grep -qx 'g;y' && fail "$1 was logged off after the key"
    return 0
}

echo "Esc during a download"
transfer_then Escape esc Alpha
[ "$status" = 3 ] || fail "exit status $status after Esc"
grep -q 'Disconnecting Aborted' "$dir/REPORT.TXT" || fail "no 'Disconnecting Aborted' in the report"
cmp -s "$dir/s-i-p.ses" <(printf 'Alpha\r\nBeta\r\n') || fail "s-i-p.ses: $(cat -A "$dir/s-i-p.ses")"
[ ! -e calls/Beta-1.transcript ] || fail "Beta was called after Esc"
check_cut_download Alpha
echo "Esc ended rz after $took s"

echo "\"-\" during a download"
transfer_then - skip Gamma
[ "$status" = 0 ] || fail "exit status $status after -"
grep -q 'Disconnecting Skip' "$dir/REPORT.TXT" || fail "no 'Disconnecting Skip' in the report"
units Beta-1 | grep -qx 'g;y' || fail "Beta was not called and logged off after -"
[ ! -e "$dir/s-i-p.ses" ] || fail "the session was saved as unfinished"
check_cut_download Gamma
echo "\"-\" ended rz after $took s"
