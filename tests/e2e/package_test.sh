#!/usr/bin/env bash
# The Debian package: built by CPack from the tree already built, its control
# data (name, version, maintainer, dependencies from the linked libraries,
# lrzsz as a recommendation) and contents as dpkg-deb shows them (compressed
# manual pages, copyright, changelog), lintian finds no error in it, and the
# programs it holds run once extracted.
source "$NROVER_SRC/tests/e2e/lib.sh"
: "${NROVER_BUILD:?the build directory (ctest sets it)}"
version=$(sed -n 's/^project(nrover VERSION \([0-9.]*\).*/\1/p' "$NROVER_SRC/CMakeLists.txt")

(cd "$NROVER_BUILD" && cpack -G DEB -B "$E2E_WORK/pkg" > "$E2E_WORK/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$E2E_WORK/cpack.log")"
deb=$(ls "$E2E_WORK"/pkg/nrover_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no nrover_${version}_*.deb in $(ls "$E2E_WORK/pkg")"

info=$(dpkg-deb --info "$deb")
field() { sed -n "s/^ $1: //p" <<< "$info"; }
[ "$(field Package)" = nrover ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Recommends)" = lrzsz ] || fail "Recommends: $(field Recommends)"
depends=$(field Depends | tr ',' '\n' | awk '{print $1}')
for lib in libc6 libncursesw6 libssh-4 libstdc++6; do
    grep -qxF "$lib" <<< "$depends" || fail "Depends lacks $lib: $(field Depends)"
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/nrover ./usr/bin/nrover-board ./usr/share/man/man1/nrover.1.gz \
            ./usr/share/man/man1/nrover-board.1.gz ./usr/share/man/man5/nrover.5.gz \
            ./usr/share/doc/nrover/copyright ./usr/share/doc/nrover/changelog.gz \
            ./usr/share/doc/nrover/examples/start/nrover.cfg \
            ./usr/share/doc/nrover/examples/demo/bbsinfo.nr; do
    grep -qxF "$path" <<< "$contents" || fail "the package lacks $path"
done
maintainer=$(field Maintainer)
[ -n "$maintainer" ] && ! grep -qi 'example\.org\|@localhost' <<< "$maintainer" ||
    fail "Maintainer: $maintainer"

# Debian's own checker finds no error in it (warnings are shown, not failed on).
if command -v lintian > /dev/null; then
    lintian --allow-root "$deb" > "$E2E_WORK/lintian.txt" 2>&1 || true
    grep -E '^[EW]: ' "$E2E_WORK/lintian.txt" >&2 || true
    ! grep -q '^E: ' "$E2E_WORK/lintian.txt" || fail "lintian: $(grep '^E: ' "$E2E_WORK/lintian.txt")"
    grep -q '^nrover (' <(gzip -dc <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/nrover/changelog.gz)) ||
        fail "the changelog does not begin with the package's entry"
elif [ "${CI:-}" = true ]; then
    fail "lintian is not installed (see .ci/deps.sh)"
else
    echo "lintian is not installed: the package's check skipped" >&2
fi

dpkg-deb -x "$deb" "$E2E_WORK/root"
mkdir "$E2E_WORK/run" && cd "$E2E_WORK/run"
out=$("$E2E_WORK/root/usr/bin/nrover" --version) || fail "the packed nrover --version failed"
[ "$(head -1 <<< "$out")" = "nrover $version" ] || fail "packed --version: $out"
"$E2E_WORK/root/usr/bin/nrover" --help | grep -qF "Usage: nrover" || fail "packed --help"
[ -z "$(ls -A)" ] || fail "the options left files: $(ls -A)"
echo "PASS"
