#!/usr/bin/env bash
# The real binary through OpenSSH's sshd (NROVER_COM1=ssh), whose forced
# command is nrover-board --stdio: a whole mail run with real ZMODEM
# transfers over the ssh channel, the login by the board's password.
mode=ssh speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
