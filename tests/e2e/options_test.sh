#!/usr/bin/env bash
# The options: --help and --version print and end with 0, an unknown option
# gives the usage on standard error and 1, --check reads the files and tells
# what is wrong; none of them leaves a file behind (no lock, no report, no
# rewritten directory). The starting directory of examples/start passes the
# check with a warning for each placeholder still in it, and a name that is not an option is still the session's. nrover-board
# answers --help as well.
source "$NROVER_SRC/tests/e2e/lib.sh"
cd "$E2E_WORK"
unset NROVER_COM1 NROVER_COM2

# run_in DIR ARGS...: the program in DIR; sets STATUS, OUT and ERR, and fails
# when the directory's content changed (its own time changes as the lock file
# comes and goes).
run_in() {
    local dir=$1
    shift
    local before after
    before=$(cd "$dir" && find . -mindepth 1 -printf '%p %s %T@\n' | sort)
    STATUS=0
    (cd "$dir" && "$NROVER_BIN" "$@" > "$E2E_WORK/out" 2> "$E2E_WORK/err" < /dev/null) || STATUS=$?
    OUT=$(cat "$E2E_WORK/out")
    ERR=$(cat "$E2E_WORK/err")
    after=$(cd "$dir" && find . -mindepth 1 -printf '%p %s %T@\n' | sort)
    [ "$before" = "$after" ] || fail "nrover $* changed $dir: $(diff <(echo "$before") <(echo "$after"))"
}

mkdir empty
for opt in --help -h; do
    run_in empty "$opt"
    [ "$STATUS" = 0 ] || fail "$opt: status $STATUS"
    [ -z "$ERR" ] || fail "$opt wrote to standard error: $ERR"
    for text in "Usage: nrover [SESSION]" "NROVER_COM1, NROVER_COM2" "ssh" "Esc" "s-i-p.ses" \
                "ZOZEDED.SES" "  4  the session was completed, but"; do
        grep -qF -- "$text" <<< "$OUT" || fail "$opt does not mention: $text"
    done
done

version=$(sed -n 's/^project(nrover VERSION \([0-9.]*\).*/\1/p' "$NROVER_SRC/CMakeLists.txt")
run_in empty --version
[ "$STATUS" = 0 ] || fail "--version: status $STATUS"
[ "$(head -1 <<< "$OUT")" = "nrover $version" ] || fail "--version first line: $OUT"
grep -q '^ncurses [0-9]' <<< "$OUT" || fail "--version names no ncurses: $OUT"
grep -q '^libssh [0-9]' <<< "$OUT" || fail "--version names no libssh: $OUT"

for opt in --bogus -x; do
    run_in empty "$opt" mail.ses
    [ "$STATUS" = 1 ] || fail "$opt: status $STATUS"
    [ -z "$OUT" ] || fail "$opt wrote to standard output: $OUT"
    grep -qF "nrover: unknown option $opt" <<< "$ERR" || fail "$opt: $ERR"
    grep -qF "Usage: nrover [SESSION]" <<< "$ERR" || fail "$opt gave no usage: $ERR"
done

run_in empty --check mail.ses
[ "$STATUS" = 1 ] || fail "--check of an empty directory: status $STATUS"
[ "$OUT" = $'nrover.cfg: file not found\nbbsinfo.nr: file not found\nMAIL.SES: file not found\n3 errors, 0 warnings' ] ||
    fail "--check of an empty directory said: $OUT"

# The starting directory as shipped: nothing wrong with its form, but every
# value the user is to put in is still the example's, one warning each.
cp -r "$NROVER_SRC/examples/start" start
NROVER_COM1=telnet run_in start --check mail.ses
[ "$STATUS" = 0 ] || fail "examples/start does not pass the check ($STATUS): $OUT"
expected_placeholders="nrover.cfg: value 1 (userName) is JOHN DOE
nrover.cfg: value 2 (phoneNumber) is 555-0100
nrover.cfg: value 3 (birthDate) is 071565
bbsinfo.nr: record 1 (Example) field 1 (name) is Example
bbsinfo.nr: record 1 (Example) field 2 (phone) is bbs.example.org:23
bbsinfo.nr: record 1 (Example) field 4 (password) is CHANGE-ME"
[ "$(sed -n "s/^warning: \(.*\): still the example's placeholder; put in your own$/\1/p" <<< "$OUT")" = \
    "$expected_placeholders" ] || fail "examples/start, its placeholders: $OUT"
[ "$(tail -1 <<< "$OUT")" = "0 errors, 6 warnings" ] || fail "examples/start: $OUT"
# Once the user's own values are in, it is ready.
mkdir ready && cp -r start/. ready/
sed -i 's/JOHN DOE/ANN SYSOP/; s/555-0100/555-2368/; s/071565/030280/' ready/nrover.cfg
sed -i 's/"Example","bbs.example.org:23","2400","CHANGE-ME"/"Home","bbs.home.test:23","2400","s3cret"/' ready/bbsinfo.nr
printf 'Home\r\n' > ready/mail.ses
NROVER_COM1=telnet run_in ready --check mail.ses
[ "$STATUS" = 0 ] && [ "$OUT" = "0 errors, 0 warnings" ] || fail "examples/start filled in: $OUT"
# On the default port, a device, the example's address is no telephone number.
run_in start --check mail.ses
[ "$STATUS" = 1 ] || fail "an address on a device passed the check"
grep -qF 'field 2 (phone) is bbs.example.org:23: a modem cannot dial' <<< "$OUT" || fail "$OUT"

# The first word that is not an option is the session, even when it looks odd.
# A folder without nrover.cfg is told so first; with it, the session file that
# is not there is named by its full path after the pop-up. Neither run leaves
# anything behind, its lock file included.
run_in empty -- --help
[ "$STATUS" = 1 ] || fail "nrover -- --help without nrover.cfg: status $STATUS"
grep -qxF "nrover: $E2E_WORK/empty/nrover.cfg not found: run nrover in the folder of your mail run" <<< "$ERR" \
    || fail "without nrover.cfg: $ERR"
mkdir settings-only
cp "$NROVER_SRC/examples/start/nrover.cfg" settings-only/
run_in settings-only -- --help
[ "$STATUS" = 2 ] || fail "nrover -- --help: status $STATUS (session file not found expected)"
grep -qxF "nrover: session file not found: $E2E_WORK/settings-only/--HELP (in any letter case)" <<< "$ERR" \
    || fail "session file not found: $ERR"
# The board tool answers --help too, on standard output with status 0; a
# word it does not take still gives the usage on standard error and 2.
board_bin=$(dirname "$NROVER_BIN")/nrover-board
for opt in --help -h; do
    STATUS=0
    "$board_bin" "$opt" > out 2> err || STATUS=$?
    [ "$STATUS" = 0 ] || fail "nrover-board $opt: status $STATUS"
    [ ! -s err ] || fail "nrover-board $opt wrote to standard error: $(cat err)"
    grep -q '^Usage: nrover-board --telnet' out || fail "nrover-board $opt: $(cat out)"
    grep -qF 'nrover-board(1)' out || fail "nrover-board $opt names no manual page"
done
STATUS=0
"$board_bin" --bogus > out 2> err || STATUS=$?
[ "$STATUS" = 2 ] && [ ! -s out ] && grep -q '^usage: nrover-board' err || fail "nrover-board --bogus: $STATUS $(cat err)"
echo "PASS"
