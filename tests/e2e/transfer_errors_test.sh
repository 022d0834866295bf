#!/usr/bin/env bash
# What the transfer program says on its standard error, with real rz: a
# download the board cuts short (it hangs up halfway) is reported with rz's
# last lines, led by the time and the board like every line, and then its
# failure; a download that succeeds adds nothing but its "complete" line.
# Nothing of rz reaches standard error or standard output raw: the output
# (as a cron log takes it) is whole lines led by the time or "nrover:", with
# no carriage return and no progress count.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

cat > boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
file = CUT.ZIP | $(head -c 30000 /dev/urandom | base64 -w0)
drop_at = download-transfer

name = Beta
phone = 555-1002
user = JOHN DOE
password = BETA
file = WHOLE.ZIP | whole
CONF
start_boards telnet boards.conf
write_settings
bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 10=cut.zip
bbs_record Beta "$(phone telnet Beta 555-1002)" BETA 10=whole.zip
write_session Alpha Beta
run_nrover telnet

[ "$nrover_status" = 4 ] || fail "exit status $nrover_status, not 4 (a transfer failed)"
! grep -q $'\r' out.txt || fail "a carriage return in the output"
bad=$(grep -Ev '^([0-9]{2}:[0-9]{2}:[0-9]{2} |nrover: )' out.txt || true)
[ -z "$bad" ] || fail "output lines not led by the time: $bad"
! grep -q 'Bytes received' out.txt err.txt REPORT.TXT || fail "rz's progress count came through"
[ ! -s err.txt ] || fail "something on standard error: $(cat -A err.txt)"

# Alpha: rz's own lines between the start of the transfer and its failure.
said=$(sed -n '/Alpha: Loading file transfer software/,/Alpha: Download of CUT.ZIP failed/p' out.txt |
    sed '1d;$d')
[ -n "$said" ] || fail "no word of rz before the failure: $(cat out.txt)"
bad=$(grep -v '^[0-9:]\{8\} Alpha: ' <<<"$said" || true)
[ -z "$bad" ] || fail "rz's lines are not led by the time and the board: $bad"
while IFS= read -r line; do
    grep -qF " ${line#* Alpha: }" REPORT.TXT || fail "not in the report: $line"
done <<<"$said"

# Beta: nothing between the start of the transfer and its "complete" line.
between=$(sed -n '/Beta: Loading file transfer software/,/Beta: Download of WHOLE.ZIP complete/p' out.txt |
    sed '1d;$d')
[ -z "$between" ] || fail "a successful transfer added: $between"
[ -f WHOLE.ZIP ] || fail "the successful download is missing"
echo "rz's last words of the cut download:"
echo "$said"
