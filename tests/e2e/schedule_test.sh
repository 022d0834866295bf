#!/usr/bin/env bash
# The scheduling examples of examples/schedule, which nrover(1) shows: the
# systemd user service and its timer pass systemd-analyze verify with nrover
# where make install puts it (/usr/local/bin) and where the Debian package
# does (/usr/bin), and fail where there is none; the crontab line runs the
# installed program from cron's bare environment through the PATH it sets.
source "$NROVER_SRC/tests/e2e/lib.sh"
: "${NROVER_BUILD:?the build directory (ctest sets it)}"
schedule=$NROVER_SRC/examples/schedule

# The manual page shows each line of the files (their comments aside).
page=$(mandoc -Tascii "$NROVER_SRC/man/nrover.1" | col -bx | sed 's/^ *//')
for file in nrover.service nrover.timer crontab; do
    while IFS= read -r line; do
        [ -z "$line" ] || [ "${line#\#}" != "$line" ] && continue
        grep -qxF -- "$line" <<< "$page" || fail "nrover(1) does not show \"$line\" of $file"
    done < "$schedule/$file"
done

# install_in PREFIX: the programs and examples under $E2E_WORK/root-PREFIX.
install_in() {
    root=$E2E_WORK/root${1//\//-}
    make -s -C "$NROVER_SRC" install-built BUILD="$NROVER_BUILD" DESTDIR="$root" PREFIX="$1" \
        > "$E2E_WORK/install.log" 2>&1 || fail "make install: $(cat "$E2E_WORK/install.log")"
}

# verify_units ROOT: systemd-analyze verify of the installed units inside ROOT,
# with the targets of this machine's systemd beside them.
verify_units() {
    mkdir -p "$1/etc/systemd/system" "$1/usr/lib/systemd"
    cp -r /usr/lib/systemd/system "$1/usr/lib/systemd/"
    cp "$schedule/nrover.service" "$schedule/nrover.timer" "$1/etc/systemd/system/"
    systemd-analyze verify --root="$1" nrover.service nrover.timer > "$E2E_WORK/verify.txt" 2>&1
}

if command -v systemd-analyze > /dev/null && [ -d /usr/lib/systemd/system ]; then
    for prefix in /usr/local /usr; do
        install_in "$prefix"
        [ -x "$root$prefix/bin/nrover" ] || fail "no nrover in $prefix/bin"
        verify_units "$root" || fail "systemd-analyze verify with $prefix/bin/nrover: $(cat "$E2E_WORK/verify.txt")"
    done
    # The check does look for the program: without one it fails.
    ! verify_units "$E2E_WORK/no-nrover" || fail "systemd-analyze verify passed without nrover"
    grep -q 'nrover is not executable' "$E2E_WORK/verify.txt" || fail "verify said: $(cat "$E2E_WORK/verify.txt")"
elif [ "${CI:-}" = true ]; then
    fail "systemd-analyze is not installed (see .ci/deps.sh)"
else
    echo "systemd-analyze is not installed: the units are not verified" >&2
fi

# The crontab line as cron runs it: sh -c with HOME, LOGNAME and SHELL and
# the PATH the file sets, where /usr/local/bin is make install's (here inside
# DESTDIR). The session names no board of bbsinfo.nr, so nothing is dialled.
install_in /usr/local
home=$E2E_WORK/home
mkdir -p "$home"
cp -r "$NROVER_SRC/examples/start" "$home/mail-run"
printf 'Nowhere\r\n' > "$home/mail-run/mail.ses"
path=$(sed -n 's/^PATH=//p' "$schedule/crontab")
[ -n "$path" ] || fail "the crontab sets no PATH"
job=$(grep -E '^[0-9*]' "$schedule/crontab" | head -1 | cut -d' ' -f6-)
env -i HOME="$home" LOGNAME=nobody SHELL=/bin/sh PATH="${path//\/usr\/local\/bin/$root/usr/local/bin}" \
    /bin/sh -c "$job" || true
grep -qx 'nrover: MAIL.SES completed: 1 board, .*1 not in bbsinfo.nr' "$home/mail-run/run.log" ||
    fail "the crontab line: $(cat "$home/mail-run/run.log" 2>&1)"
echo "PASS"
