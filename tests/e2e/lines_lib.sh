# The boards of the end-to-end tests of several lines, on top of board_lib.sh:
# line_boards PAUSE_MS NAME... writes boards.conf with one simulated board of
# each name (it pauses PAUSE_MS before its first prompt and greets with
# "NAME welcomes you"), starts them over telnet, and writes nrover.cfg, the
# directory and test.ses that calls them in order.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

line_boards() {
    local pause=$1 i
    shift
    local -a names=("$@")
    : > boards.conf
    for i in "${!names[@]}"; do
        cat >> boards.conf <<CONF
name = ${names[$i]}
phone = 555-100$i
user = JOHN DOE
password = SECRET$i
welcome = ${names[$i]} welcomes you
login_pause_ms = $pause
CONF
    done
    start_boards telnet boards.conf
    write_settings
    for i in "${!names[@]}"; do
        bbs_record "${names[$i]}" "${board_address[${names[$i]}]}" "SECRET$i"
    done
    write_session "${names[@]}"
}
