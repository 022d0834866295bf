#!/usr/bin/env bash
# make install with DESTDIR and PREFIX puts the programs, the manual pages and
# the examples in place from the tree already built, and the installed
# program and demo run.
source "$NROVER_SRC/tests/e2e/lib.sh"
: "${NROVER_BUILD:?the build directory (ctest sets it)}"
root="$E2E_WORK/root"
prefix=/opt/nrover-test

make -s -C "$NROVER_SRC" install-built BUILD="$NROVER_BUILD" DESTDIR="$root" PREFIX="$prefix" \
    > "$E2E_WORK/install.log" 2>&1 || fail "make install: $(cat "$E2E_WORK/install.log")"
[ ! -e "$prefix" ] || fail "installed outside DESTDIR"
for path in bin/nrover bin/nrover-board share/man/man1/nrover.1.gz share/man/man1/nrover-board.1.gz \
            share/man/man5/nrover.5.gz share/doc/nrover/copyright \
            share/doc/nrover/examples/start/nrover.cfg share/doc/nrover/examples/start/README.md \
            share/doc/nrover/examples/demo/run.sh share/nrover/dialects/enigma.dialect; do
    [ -f "$root$prefix/$path" ] || fail "not installed: $prefix/$path"
done
[ -x "$root$prefix/bin/nrover" ] || fail "nrover is not executable"
# The compressed pages are the pages of the tree.
for page in man1/nrover.1 man1/nrover-board.1 man5/nrover.5; do
    cmp -s <(gzip -dc "$root$prefix/share/man/$page.gz") "$NROVER_SRC/man/${page#*/}" ||
        fail "the installed $page is not man/${page#*/}"
done
[ -x "$root$prefix/share/doc/nrover/examples/demo/run.sh" ] || fail "run.sh lost its mode"

# The installed program checks the installed starting directory: its form
# passes, its six placeholders are still to be put in.
cp -r "$root$prefix/share/doc/nrover/examples/start" "$E2E_WORK/start"
cd "$E2E_WORK/start"
out=$(NROVER_COM1=telnet "$root$prefix/bin/nrover" --check mail.ses) ||
    fail "the installed nrover --check failed: $out"
[ "$(tail -1 <<< "$out")" = "0 errors, 6 warnings" ] || fail "installed --check: $out"
# A board section naming the shipped dialect: found in the installed share
# folder, and no finding more.
printf '[board Example]\ndialect = enigma\n' > nrover.conf
out2=$(NROVER_COM1=telnet "$root$prefix/bin/nrover" --check mail.ses) ||
    fail "the installed dialect was not found: $out2"
[ "$out2" = "$out" ] || fail "installed --check with the dialect: $out2"
rm nrover.conf
"$root$prefix/bin/nrover" --version | grep -q '^nrover [0-9]' || fail "installed --version"

# The installed demo, run without an argument from elsewhere, takes the
# programs on PATH.
mkdir "$E2E_WORK/demo" && cd "$E2E_WORK/demo"
status=0
PATH="$root$prefix/bin:$PATH" TMPDIR=$PWD setsid bash "$root$prefix/share/doc/nrover/examples/demo/run.sh" \
    > demo.out 2>&1 < /dev/null || status=$?
[ "$status" -eq 0 ] || { cat demo.out >&2; fail "the installed demo ended with status $status"; }
grep -q "nrover ended with status 0" demo.out || fail "the installed demo: $(cat demo.out)"
echo "PASS"
