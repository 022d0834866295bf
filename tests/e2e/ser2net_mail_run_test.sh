#!/usr/bin/env bash
# The real binary through ser2net (NROVER_COM1=telnet), which offers RFC 2217
# (COM-PORT-OPTION) on its telnet side, in front of a pty with the board
# behind it: the option is refused, and a whole mail run with real ZMODEM
# transfers goes through the serial line as it would to a modem.
mode=ser2net speed=fast
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
# ser2net asked for COM-PORT-OPTION (44) one way or the other; we said no.
tap_saw '<' 'ff f[bd] 2c' || fail "ser2net did not offer RFC 2217 (see the tap's log)"
tap_saw '>' 'ff f[ce] 2c' || fail "the offer of RFC 2217 was not refused"
check_clean_units Alpha-1
