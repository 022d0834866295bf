#!/usr/bin/env bash
# The real binary through inetutils telnetd (NROVER_COM1=telnet), which
# negotiates ECHO, LINEMODE, TTYPE, NAWS and more and runs nrover-board
# --stdio on a pty in place of login: a whole mail run with real ZMODEM
# transfers, and the board never reads a NUL or a telnet command.
mode=telnetd speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
check_clean_units Alpha-1
