#!/usr/bin/env bash
# The real binary against nrover-board over telnet (NROVER_COM1=telnet), at
# real speed: a whole mail run with real ZMODEM transfers.
mode=telnet speed=real
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
