#!/usr/bin/env bash
# The manual pages are lint clean: mandoc reports nothing, style included,
# but the cross-references to pages this machine may not have installed; and
# groff renders them without a warning.
source "$NROVER_SRC/tests/e2e/lib.sh"
command -v mandoc > /dev/null || fail "mandoc is not installed (see .ci/deps.sh)"
command -v groff > /dev/null || fail "groff is not installed (see .ci/deps.sh)"
for page in "$NROVER_SRC/man/nrover.1" "$NROVER_SRC/man/nrover-board.1" "$NROVER_SRC/man/nrover.5"; do
    status=0
    mandoc -Tlint "$page" > "$E2E_WORK/lint" 2>&1 || status=$?
    # Exit status 1 is "style messages only"; which pages are installed is the machine's affair.
    grep -v -e 'STYLE: referenced manual not found' -e 'mandoc.db' "$E2E_WORK/lint" > "$E2E_WORK/left" || true
    [ ! -s "$E2E_WORK/left" ] || fail "mandoc -Tlint $(basename "$page"): $(cat "$E2E_WORK/left")"
    [ "$status" -le 1 ] || fail "mandoc -Tlint $(basename "$page") ended with $status"
    mandoc -Tutf8 "$page" > /dev/null || fail "$(basename "$page") does not render"
    # groff, which man uses, renders it without a warning.
    groff -mandoc -Tutf8 -ww -z "$page" > "$E2E_WORK/groff" 2>&1 || fail "groff $(basename "$page") failed"
    [ ! -s "$E2E_WORK/groff" ] || fail "groff $(basename "$page"): $(cat "$E2E_WORK/groff")"
done
echo "PASS"
