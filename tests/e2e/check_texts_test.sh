#!/usr/bin/env bash
# nrover --check on files that hold what a terminal would act on: a UTF-8
# byte-order mark, an OSC title with a bell, a clear screen and a NUL. The
# findings name each, nothing of them reaches the terminal as a control
# character, and the NUL does not cut a line short.
source "$NROVER_SRC/tests/e2e/lib.sh"

cd "$E2E_WORK"
write_cfg "$PWD" 3=$'\e]0;PWN\a\e[2J'
printf '\xEF\xBB\xBF' | cat - nrover.cfg > cfg.new && mv cfg.new nrover.cfg
record Alpha 127.0.0.1:2323 pw-alpha
REC[7]=$'msg\e[31m'
record_layout > bbsinfo.nr
# A NUL in the session's name of the board.
printf 'Al\0pha\r\n' > test.ses
status=0
NROVER_COM1=telnet "$NROVER_BIN" --check test.ses > check.out 2> check.err || status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1: $(cat check.out check.err)"
if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' check.out || [ "$(tr -d '\000' < check.out | wc -c)" != "$(wc -c < check.out)" ]; then
    fail "control characters reached the output: $(cat -A check.out)"
fi
grep -qF 'nrover.cfg: value 1 (userName) begins with a UTF-8 byte-order mark' check.out ||
    fail "no byte-order mark finding: $(cat check.out)"
grep -qF '?]0;PWN??[2J' check.out || fail "the birth date is not shown: $(cat -A check.out)"
grep -qF 'TEST.SES: name 1 (Al?pha) matches no record of bbsinfo.nr' check.out ||
    fail "the NUL cut the line: $(cat -A check.out)"
echo "--check: BOM named, escapes and NUL shown as ?"
