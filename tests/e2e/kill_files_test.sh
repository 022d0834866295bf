#!/usr/bin/env bash
# kill -9 at random moments of a session run from ZOZEDED.SES, in which two
# boards are given up again and one is served: whenever the kill comes,
# ZOZEDED.SES still holds every name it held before the run, and every line
# the program had shown is in the session report. A run left alone ends with
# ZOZEDED.SES holding only the boards given up in it.
#
# NROVER_KILLS sets the number of kills (default 16).
set -euo pipefail
source "$NROVER_SRC/tests/e2e/board_lib.sh"

kills=${NROVER_KILLS:-16}

{
    printf 'name = Ok\nuser = JOHN DOE\npassword = OK\nbulletin = 1 | News | Nothing new.\n'
    printf 'name = Gone1\nalways_busy = yes\nuser = JOHN DOE\npassword = G1\n'
    # Never answers: each of its dials lasts the carrier wait, so the run goes
    # on for a while after Gone1 is given up just before it.
    printf 'name = Gone2\nnever_answer = yes\nuser = JOHN DOE\npassword = G2\n'
} > boards.conf
start_boards telnet boards.conf
template=$E2E_WORK/template
mkdir -p "$template/mail"
write_cfg "$template" 5=3 6="rz -b" 7="sz -b"
(
    cd "$template"
    bbs_record Gone1 "${board_address[Gone1]}" G1
    bbs_record Ok "${board_address[Ok]}" OK 5="1 1 1"
    bbs_record Gone2 "${board_address[Gone2]}" G2
)
# OldGone has left the directory since it was given up: it is passed over.
before=$'Gone1\r\nOk\r\nOldGone\r\nGone2\r\n'
printf '%s' "$before" > "$template/ZOZEDED.SES"
given_up_now=$'Gone1\r\nGone2\r\n'

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# fresh NAME: a copy of the template to run in; sets dir.
fresh() {
    dir=$E2E_WORK/$1
    cp -r "$template" "$dir"
}

start_run() {
    (cd "$dir" && NROVER_COM1=telnet exec setsid "${FAST[@]}" "$NROVER_BIN" ZOZEDED.SES \
        > out.txt 2> err.txt) &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
}

# The activity lines of one kind the program showed, and how many of them the
# report holds: never fewer.
activities=('Initializing modem' 'Dialing [A-Za-z0-9]+' 'Connected' 'Renumbering log files'
            'Adding to ZOZEDED\.SES' 'Disconnecting .*')
check_report_holds_what_was_shown() {
    local pattern shown reported
    for pattern in "${activities[@]}"; do
        shown=$(grep -cE "(^| )$pattern\$" "$dir/out.txt" || true)
        reported=$(grep -cE "^(\*RECYCLE:)* [0-9]{2}:[0-9]{2}:[0-9]{2}  $pattern"$'\r$' \
            "$dir/REPORT.TXT" 2> /dev/null || true)
        [ "$reported" -ge "$shown" ] ||
            fail "a kill at $1 ms: '$pattern' shown $shown times, in the report $reported times"
    done
}

# ZOZEDED.SES after a kill: what it held, perhaps with the names given up
# since appended; or, when the run had ended, this run's names only.
check_given_up_kept() {
    local file=$dir/ZOZEDED.SES
    cmp -s <(head -c "${#before}" "$file" 2> /dev/null) <(printf '%s' "$before") ||
        cmp -s "$file" <(printf '%s' "$given_up_now") ||
        fail "a kill at $1 ms left ZOZEDED.SES as: $(cat -A "$file" 2>&1)"
}

# The whole run, left alone.
fresh reference
start=$(now_ms)
start_run
program_exit 60
run_ms=$(($(now_ms) - start))
# Boards are given up, so the session completes with status 4.
[ "$PROGRAM_STATUS" = 4 ] || fail "the reference run ended with $PROGRAM_STATUS: $(cat "$dir/err.txt")"
cmp -s "$dir/ZOZEDED.SES" <(printf '%s' "$given_up_now") ||
    fail "after the run ZOZEDED.SES holds: $(cat -A "$dir/ZOZEDED.SES")"
grep -q "Adding to ZOZEDED.SES" "$dir/out.txt" || fail "nothing was given up in the reference run"
check_report_holds_what_was_shown end
echo "a run takes $run_ms ms"

# Kills just after a board has been given up, where the file is being added
# to, and at random moments.
fresh given-up
start_run
wait_until 30 grep -q "Adding to ZOZEDED.SES" "$dir/out.txt" || fail "no board given up"
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2> /dev/null || true
check_given_up_kept "the first give-up"
check_report_holds_what_was_shown "the first give-up"
# Gone1 was listed already: it is not added again.
[ "$(grep -c "^Gone1"$'\r$' "$dir/ZOZEDED.SES")" = 1 ] ||
    fail "Gone1 is not listed once: $(cat -A "$dir/ZOZEDED.SES")"

for i in $(seq 1 "$kills"); do
    at=$((RANDOM % (run_ms + 1)))
    fresh "kill$i"
    start_run
    sleep "$(awk "BEGIN { print $at / 1000 }")"
    kill -9 "$PROGRAM_PID" 2> /dev/null || true
    wait "$PROGRAM_PID" 2> /dev/null || true
    check_given_up_kept "$at"
    [ ! -e "$dir/REPORT.TXT" ] || check_report_holds_what_was_shown "$at"
done
echo "$kills kills: ZOZEDED.SES and the report kept what they had"
