#!/usr/bin/env bash
# What a download command leaves in its private folder, through real rz
# against the simulated board over telnet. First 20,000 files the board did
# not send by name: the batch takes them one by one and a SIGTERM in the
# middle of it ends the run within two seconds, with every file whole. Then,
# run as an ordinary user under a low descriptor limit, a folder of mode
# 0600 holding one of 0500, a tree 3,000 deep, a hard link to nrover.cfg and
# a file named like an option: none of it is taken, and the folder goes.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

# board_with_file: a board that offers BIG.ZIP, asked for by the record.
board_with_file() {
    mkdir board
    binary_file board/big.zip 20000
    printf 'name = Alpha\nphone = 555-1001\nuser = JOHN DOE\npassword = ALPHA\nfile_path = BIG.ZIP | big.zip\n' \
        > board/boards.conf
    start_boards telnet board/boards.conf
    bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 10=big.zip
    write_session Alpha
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
taken_so_far() {
    local n
    n=$(grep -c 'Download of F' REPORT.TXT 2>/dev/null || true)
    [ "${n:-0}" -ge 2000 ]
}

echo "20,000 files in a batch, SIGTERM in the middle"
scratch many
board_with_file
cat > many.sh <<'SH'
#!/bin/sh
rz -b "$@" || exit
seq -f 'F%05g.TXT' 20000 | xargs touch
SH
chmod +x many.sh
write_cfg "$PWD" 5=3 6="./many.sh" 7="sz -b"
(NROVER_COM1=telnet exec setsid "$NROVER_BIN" test.ses > out.txt 2> err.txt) &
PROGRAM_PID=$!
E2E_PIDS+=("$PROGRAM_PID")
wait_until 120 taken_so_far || fail "the batch did not get going: $(tail -3 out.txt)"
sent_at=$(now_ms)
kill -TERM "$PROGRAM_PID"
program_exit 20
took=$(($(now_ms) - sent_at))
[ "$took" -lt 2500 ] || fail "the run ended $took ms after SIGTERM"
[ "$PROGRAM_STATUS" = 3 ] || fail "exit status $PROGRAM_STATUS, not 3"
cmp board/big.zip BIG.ZIP || fail "the file asked for is not whole"
taken=$(ls F*.TXT | wc -l)
[ "$taken" -lt 20000 ] || fail "the batch ran to its end after the signal"
[ "$(grep -c '^ [0-9:]*  Download of F' REPORT.TXT)" -eq "$taken" ] ||
    fail "the report does not name each of the $taken files taken"
[ -z "$(find . -maxdepth 1 -name '.nrover-download*')" ] || fail "the download folder was left behind"
cmp -s s-i-p.ses <(printf 'Alpha\r\n') || fail "s-i-p.ses: $(cat -A s-i-p.ses)"
[ "$(tail -1 REPORT.TXT | tr -d '\r')" = "$(tail -1 out.txt)" ] || fail "the report does not end with the summary"
echo "ended $took ms after SIGTERM with $taken of 20,000 files taken"

echo "an unwritable subfolder, a deep tree, a hard link and an option-like name"
scratch hostile-folder
board_with_file
cat > odd.sh <<'SH'
#!/bin/sh
rz -b "$@" || exit
ln ../nrover.cfg HARD.TXT
: > ./-rf
mkdir -p sub/inner && : > sub/inner/x && chmod 0500 sub/inner && chmod 0600 sub
python3 -c 'import os
fd = os.open(".", os.O_RDONLY)
for _ in range(3000):
    os.mkdir("d", dir_fd=fd)
    sub = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = sub
os.close(os.open("deep", os.O_WRONLY | os.O_CREAT, 0o600, dir_fd=fd))'

SH
chmod +x odd.sh
write_cfg "$PWD" 5=3 6="./odd.sh" 7="sz -b"
cp nrover.cfg cfg.before
chown -R nobody: .
NROVER_COM1=telnet timeout 300 setpriv --reuid=nobody --regid=nogroup --clear-groups \
    prlimit --nofile=64 -- "$NROVER_BIN" test.ses > out.txt 2> err.txt || fail "exit status $?"
cmp board/big.zip BIG.ZIP || fail "the file asked for did not arrive"
cmp nrover.cfg cfg.before || fail "nrover.cfg changed"
[ "$(stat -c %h nrover.cfg)" = 1 ] || fail "nrover.cfg has a second name"
for name in HARD.TXT -rf sub d; do
    [ ! -e "./$name" ] || fail "$name was taken"
    grep -qF "Download: ignored unexpected file $name" REPORT.TXT || fail "the report does not name $name"
done
[ -z "$(find . -maxdepth 1 -name '.nrover-download*')" ] || fail "the download folder was left behind"
grep -q 'Download folder not removed' REPORT.TXT && fail "the folder was reported left behind"
echo "hostile folder: nothing odd taken, the folder removed"
