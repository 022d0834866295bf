#!/usr/bin/env bash
# A board that drops the carrier in the middle of its menus ends that call
# ("Carrier Lost", its capture log kept, no log-off) and the session goes on
# with the next board; the dropped board is not called again, but its call
# counts as cut short (exit status 4).
source "$NROVER_SRC/tests/e2e/board_lib.sh"

for mode in telnet pty; do
    scratch "$mode"
    printf 'name = Alpha\nphone = 555-1001\nuser = JOHN DOE\npassword = ALPHA\ndrop_at = message-menu\n' > boards.conf
    printf 'name = Beta\nphone = 555-1002\nuser = JOHN DOE\npassword = BETA\n' >> boards.conf
    start_boards "$mode" boards.conf
    write_settings
    bbs_record Alpha "$(phone "$mode" Alpha 555-1001)" ALPHA 5=2
    bbs_record Beta "$(phone "$mode" Beta 555-1002)" BETA
    write_session Alpha Beta
    run_nrover "$mode" fast

    [ "$nrover_status" -eq 4 ] || fail "$mode: exit status $nrover_status"
    grep -q 'completed: 2 boards, 2 connected, 1 cut short$' out.txt ||
        fail "$mode: the summary does not count the cut call: $(tail -1 out.txt)"
    [ "$(units Alpha-1 | tail -1)" = "M" ] || fail "$mode: Alpha's last unit is not the message menu command"
    grep -q '^ended: the board hung up' calls/Alpha-1.transcript || fail "$mode: Alpha's call did not end with the board"
    sed -n '/^Dialing Alpha/,/^Dialing Beta/p' <(plain_lines out.txt) | grep -qx 'Carrier Lost' ||
        fail "$mode: the lost carrier was not noticed on Alpha"
    [ "$(plain_lines out.txt | grep -c '^Dialing Alpha')" -eq 1 ] || fail "$mode: Alpha was called again"
    grep -q 'Bulletin 2' ALPHA.0 || fail "$mode: Alpha's capture log was not kept"
    [ "$(units Beta-1 | tail -1)" = "g;y" ] || fail "$mode: the session did not go on with Beta"
    echo "carrier drop over $mode: Alpha's call ended, Beta served"
done
