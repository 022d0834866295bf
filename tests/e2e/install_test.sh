#!/usr/bin/env bash
# make install with DESTDIR and PREFIX puts the programs, the manual pages and
# the examples in place from the tree already built, and the installed
# program runs.
source "$NROVER_SRC/tests/e2e/lib.sh"
: "${NROVER_BUILD:?the build directory (ctest sets it)}"
root="$E2E_WORK/root"
prefix=/opt/nrover-test

make -s -C "$NROVER_SRC" install-built BUILD="$NROVER_BUILD" DESTDIR="$root" PREFIX="$prefix" \
    > "$E2E_WORK/install.log" 2>&1 || fail "make install: $(cat "$E2E_WORK/install.log")"
[ ! -e "$prefix" ] || fail "installed outside DESTDIR"
for path in bin/nrover bin/nrover-board share/man/man1/nrover.1 share/man/man5/nrover.5 \
            share/doc/nrover/examples/start/nrover.cfg share/doc/nrover/examples/start/README.md \
            share/doc/nrover/examples/demo/run.sh share/nrover/dialects/enigma.dialect; do
    [ -f "$root$prefix/$path" ] || fail "not installed: $prefix/$path"
done
[ -x "$root$prefix/bin/nrover" ] || fail "nrover is not executable"
[ -x "$root$prefix/share/doc/nrover/examples/demo/run.sh" ] || fail "run.sh lost its mode"

# The installed program checks the installed starting directory.
cp -r "$root$prefix/share/doc/nrover/examples/start" "$E2E_WORK/start"
cd "$E2E_WORK/start"
out=$(NROVER_COM1=telnet "$root$prefix/bin/nrover" --check mail.ses) ||
    fail "the installed nrover --check failed: $out"
[ "$out" = "0 errors, 0 warnings" ] || fail "installed --check: $out"
# A board section naming the shipped dialect: found in the installed share folder.
printf '[board Example]\ndialect = enigma\n' > nrover.conf
out=$(NROVER_COM1=telnet "$root$prefix/bin/nrover" --check mail.ses) ||
    fail "the installed dialect was not found: $out"
[ "$out" = "0 errors, 0 warnings" ] || fail "installed --check with the dialect: $out"
rm nrover.conf
"$root$prefix/bin/nrover" --version | grep -q '^nrover [0-9]' || fail "installed --version"
echo "PASS"
