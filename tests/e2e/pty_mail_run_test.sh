#!/usr/bin/env bash
# The real binary against nrover-board's modem on a pty (NROVER_COM1=/dev/pts/N),
# its clock sped up (FAST of lib.sh): a whole mail run with real ZMODEM transfers.
mode=pty speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
