#!/usr/bin/env bash
# A board that is busy on the first pass is called again in the next one,
# after the other boards, and then served; nobody is given up. Over telnet the
# busy board's port refuses the connection; over the pty its modem says BUSY.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

for mode in telnet pty; do
    scratch "$mode"
    printf 'name = Alpha\nphone = 555-1001\nbusy = 1\nuser = JOHN DOE\npassword = ALPHA\n' > boards.conf
    printf 'name = Beta\nphone = 555-1002\nuser = JOHN DOE\npassword = BETA\n' >> boards.conf
    start_boards "$mode" boards.conf
    write_settings
    bbs_record Alpha "$(phone "$mode" Alpha 555-1001)" ALPHA
    bbs_record Beta "$(phone "$mode" Beta 555-1002)" BETA
    write_session Alpha Beta
    run_nrover "$mode" fast

    [ "$nrover_status" -eq 0 ] || fail "$mode: exit status $nrover_status"
    dials=$(plain_lines out.txt | grep -E '^(Dialing|Disconnecting Busy|Connected)' | tr '\n' '|')
    [ "$dials" = "Dialing Alpha|Disconnecting Busy|Dialing Beta|Connected|Dialing Alpha|Connected|" ] ||
        fail "$mode: calls were $dials"
    [ "$(units Alpha-1 | tail -1)" = "g;y" ] || fail "$mode: Alpha was not served on its second dial"
    [ ! -e calls/Alpha-2.transcript ] || fail "$mode: Alpha was connected twice"
    [ -f ALPHA.0 ] && [ -f BETA.0 ] || fail "$mode: a capture log is missing"
    [ ! -s ZOZEDED.SES ] || fail "$mode: a board was given up"
    echo "busy redial over $mode: Alpha served in the second pass"
done
