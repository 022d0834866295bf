#!/usr/bin/env bash
# The real binary through OpenSSH's sshd (NROVER_COM1=ssh), whose forced
# command is nrover-board --stdio: a whole mail run with real ZMODEM
# transfers over the ssh channel, the login by the board's password.
mode=ssh speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
grep -q 'Alpha: call on a terminal ansi 80x25' calls/nrover-board.log ||
    fail "the board was not given a pty ansi 80x25: $(cat calls/nrover-board.log)"
