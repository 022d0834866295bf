#!/usr/bin/env bash
# kill -9 at random moments of a session that ends by rewriting bbsinfo.nr:
# the directory is always byte for byte the old file or the new one, never
# cut short, and nothing is left beside it that the program or the user
# would take for a file of theirs. Half of the kills aim at the rewrite.
# Then one kill -9 on a terminal: the files are intact, and the user's usual
# remedy gives the terminal back.
#
# NROVER_CRASH_KILLS sets the number of kills (default 40, 200 with
# NROVER_LONG=1); NROVER_CRASH_SECONDS bounds the loop's time (default 60,
# none with NROVER_LONG=1).
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"

if [ "${NROVER_LONG:-0}" = 1 ]; then
    kills=${NROVER_CRASH_KILLS:-200} budget=${NROVER_CRASH_SECONDS:-100000}
else
    kills=${NROVER_CRASH_KILLS:-40} budget=${NROVER_CRASH_SECONDS:-60}
fi

# The session: Alpha connects, logs in, downloads FILE1.ZIP and FILE2.ZIP
# (the download command makes them; their names are cleared in the rewrite)
# and logs off. The directory is
# written by hand one value a line, so even its untouched records change
# shape in the rewrite.
template=$E2E_WORK/template modem=$E2E_WORK/modem
mkdir -p "$template" "$modem"
write_cfg "$template" 6="touch FILE1.ZIP FILE2.ZIP"
record Alpha 127.0.0.1:2323 pw-alpha 10=FILE1.ZIP 12=FILE2.ZIP
record_by_value > "$template/bbsinfo.nr"
REC[10]="" REC[12]=""
record_layout > "$E2E_WORK/new.nr"
record Beta 127.0.0.1:2324 pw-beta 5="3 4" 9=DU 20=UP.ZIP 21="A file" 22=Y
record_by_value >> "$template/bbsinfo.nr"
record_layout >> "$E2E_WORK/new.nr"
cp "$template/bbsinfo.nr" "$E2E_WORK/old.nr"
printf 'Alpha\r\n' > "$template/crash.ses"
full_board pw-alpha FILE1.ZIP FILE2.ZIP > "$modem/board.json"
expected_files="ALPHA.0 LOG REPORT.TXT bbsinfo.nr crash.ses err.txt nrover.cfg out.txt FILE1.ZIP FILE2.ZIP"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# fresh NAME: a copy of the template and a modem for it; sets dir.
fresh() {
    dir=$E2E_WORK/$1
    cp -r "$template" "$dir"
    mkdir -p "$dir-modem"
    start_modem "$dir-modem" --results CONNECT --online inf --board "$modem/board.json"
}

# One whole session tells how long a run takes and when the rewrite comes
# (right after the "Please wait..." pop-up).
fresh reference
start=$(now_ms)
start_program "$dir" crash.ses
rewrite_at=
until program_gone; do
    [ -n "$rewrite_at" ] || ! grep -qx "Please wait..." <(plain_lines "$dir/out.txt") || rewrite_at=$(($(now_ms) - start))
    [ $(($(now_ms) - start)) -lt 30000 ] || fail "the reference session does not end"
    sleep 0.005
done
run_ms=$(($(now_ms) - start))
program_exit 1
stop_modem
[ "$PROGRAM_STATUS" = 0 ] || fail "reference session ended with $PROGRAM_STATUS: $(cat "$dir/out.txt" "$dir/err.txt")"
cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/new.nr" || fail "the reference session did not rewrite bbsinfo.nr as expected"
[ -n "$rewrite_at" ] || fail "no 'Please wait...' in the reference session"
echo "a session takes $run_ms ms, the rewrite comes at about $rewrite_at ms"

# check_after_kill WHEN: the state a kill -9 may leave. Counts in old, new
# and hidden.
check_after_kill() {
    if cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/old.nr"; then
        old=$((old + 1))
    elif cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/new.nr"; then
        new=$((new + 1))
    else
        fail "bbsinfo.nr is neither the old nor the new file after a kill at $1 ms: $(wc -c < "$dir/bbsinfo.nr") bytes"
    fi
    local name
    for name in $(ls -A "$dir"); do
        case " $expected_files " in *" $name "*) continue ;; esac
        case "$name" in
        .nrover.lock) ;; # the lock of one run per directory stays, unlocked
        .*) hidden=$((hidden + 1)) ;; # the program's own temporary, unseen by its file search
        *) fail "a kill at $1 ms left $name beside the program's files" ;;
        esac
    done
    cmp -s "$dir/crash.ses" "$template/crash.ses" || fail "the session file changed"
    cmp -s "$dir/nrover.cfg" "$template/nrover.cfg" || fail "nrover.cfg changed"
    check_no_leftovers
}

# Two kills exactly at the rewrite, where the random ones rarely land: on
# the flush of the finished temporary file (just before it is renamed over
# bbsinfo.nr), and on the flush of the directory just after.
recovery_from=
if strace -o /dev/null true 2> /dev/null; then
    for when in 1 2; do
        fresh "exact$when"
        (cd "$dir" && NROVER_COM1=$MODEM_TTY strace -o /dev/null -e trace=fsync \
            -e inject=fsync:error=EIO:signal=SIGKILL:when=$when \
            "${FAST[@]}" "$NROVER_BIN" crash.ses > out.txt 2> err.txt) 2> /dev/null || true
        stop_modem
        temps=$(ls -A "$dir" | grep '^\.bbsinfo\.nr\.' || true)
        if [ "$when" = 1 ]; then
            cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/old.nr" || fail "killed before the rename, bbsinfo.nr is not the old file"
            [ "$(echo "$temps" | wc -w)" = 1 ] || fail "killed before the rename, temporary files: '$temps'"
            cmp -s "$dir/$temps" "$E2E_WORK/new.nr" || fail "the temporary file does not hold the new directory"
            recovery_from=$dir
        else
            cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/new.nr" || fail "killed after the rename, bbsinfo.nr is not the new file"
            [ -z "$temps" ] || fail "killed after the rename, temporary files left: $temps"
        fi
        old=0 new=0 hidden=0
        check_after_kill "fsync $when"
    done
else
    echo "strace cannot trace here: no kills exactly at the rewrite"
fi

old=0 new=0 hidden=0
loop_start=$SECONDS
done_kills=0
for i in $(seq 1 "$kills"); do
    [ $((SECONDS - loop_start)) -lt "$budget" ] || break
    if [ $((i % 2)) = 0 ]; then
        at=$((rewrite_at - 40 + RANDOM % 80))
    else
        at=$((RANDOM % (run_ms + 1)))
    fi
    [ "$at" -ge 0 ] || at=0
    fresh "kill$i"
    start_program "$dir" crash.ses
    sleep "$(awk "BEGIN { print $at / 1000 }")"
    kill -9 "$PROGRAM_PID" 2> /dev/null || true
    wait "$PROGRAM_PID" 2> /dev/null || true
    stop_modem
    check_after_kill "$at"
    done_kills=$i
done
echo "$done_kills kills: bbsinfo.nr old $old times, new $new times;" \
    "$hidden hidden temporary files left"
[ "$done_kills" -ge 10 ] || fail "only $done_kills kills in ${budget} s"

# A directory a kill left behind (with a stale temporary file, if one was
# left) still runs the session to its end; the board sees the downloads
# asked for only if the rewrite had not happened.
dir=$E2E_WORK/recovery
cp -r "${recovery_from:-$E2E_WORK/kill$done_kills}" "$dir"
rm -f "$dir/out.txt" "$dir/err.txt"
mkdir -p "$dir-modem"
if cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/old.nr"; then
    full_board pw-alpha FILE1.ZIP FILE2.ZIP > "$dir-modem/board.json"
else
    full_board pw-alpha > "$dir-modem/board.json"
fi
start_modem "$dir-modem" --results CONNECT --online inf --board "$dir-modem/board.json"
start_program "$dir" crash.ses
program_exit 30
stop_modem
[ "$PROGRAM_STATUS" = 0 ] || fail "the session after a kill ended with $PROGRAM_STATUS"
cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/new.nr" || fail "the session after a kill did not rewrite bbsinfo.nr"

# kill -9 on a terminal, while the program waits for a silent board. Nothing
# can give the terminal back after that; the files must still be intact and
# the usual remedy (^J stty sane ^J) must work.
dir=$E2E_WORK/terminal
cp -r "$template" "$dir"
start_modem "$modem" --results CONNECT --online inf
tmux_start kill "$dir"
tmux_run "$dir" "NROVER_COM1=$MODEM_TTY $NROVER_BIN crash.ses"
tmux_wait_for "Function : Connected"
PROGRAM_PID=$(pgrep -P "$(tmux_do display -p -t e2e '#{pane_pid}')")
kill -9 "$PROGRAM_PID"
wait_until 5 program_gone || fail "kill -9 did not end the program"
cmp -s "$dir/bbsinfo.nr" "$E2E_WORK/old.nr" || fail "bbsinfo.nr changed by a kill before the rewrite"
[ -z "$(ls -A "$dir" | grep '^\.' | grep -vx '.nrover.lock')" ] || fail "hidden files left: $(ls -A "$dir")"
tmux_do send-keys -t e2e C-j "stty -a > killed-stty.txt" C-j
wait_until 5 test -s "$dir/killed-stty.txt" || fail "the shell does not take a command after the kill"
echo "terminal modes left by kill -9: $(grep -oE '(^| )-?(icanon|echo|icrnl|opost)( |$)' "$dir/killed-stty.txt" | tr -d '\n')"
tmux_do send-keys -t e2e C-j "stty sane; tput rmcup; tput cnorm; echo > remedied.txt" C-j
wait_until 5 test -e "$dir/remedied.txt" || fail "the remedy did not run"
check_pane_sane "$dir"
echo "crash safety as expected"
