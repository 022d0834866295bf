#!/usr/bin/env bash
# The real binary through ser2net (NROVER_COM1=telnet), which offers RFC 2217
# (COM-PORT-OPTION) on its telnet side, in front of a pty with the board
# behind it: the option is refused, and a whole mail run with real ZMODEM
# transfers goes through the serial line as it would to a modem.
mode=ser2net speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
check_clean_units Alpha-1
