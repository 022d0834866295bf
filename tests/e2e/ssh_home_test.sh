#!/usr/bin/env bash
# The ssh line's one home: with HOME pointing elsewhere than the password
# database's home (a service account, a test), the key and the known hosts
# both come from $HOME/.ssh, and a key login through OpenSSH's sshd works.
# Before the key is known, the step to take starts with making ~/.ssh. A
# known-hosts file that is a FIFO or a folder is refused at once.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

cat > boards.conf << CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
CONF

home=$E2E_WORK/home
mkdir -p "$home/.ssh"
chmod 700 "$home/.ssh"
ssh-keygen -q -t ed25519 -N '' -f "$home/.ssh/id_ed25519"
SSH_PASSWORD=unused
SSH_AUTHORIZED_KEY=$home/.ssh/id_ed25519.pub
start_sshd boards.conf Alpha
unset NROVER_KNOWN_HOSTS

# run_home: one attempt at the sshd board as user with HOME=$home.
run_home() {
    write_cfg "$PWD" 5=1
    : > bbsinfo.nr
    bbs_record Alpha "ssh://$server_user@127.0.0.1:$server_port" ALPHA
    write_session Alpha
    nrover_status=0
    HOME=$home NROVER_COM1=telnet timeout 120 "${FAST[@]}" "$NROVER_BIN" test.ses \
        > out.txt 2> err.txt || nrover_status=$?
}

# No known_hosts yet: the step says to make ~/.ssh and add the key there.
run_home
grep -qF "mkdir -p -m 700 ~/.ssh; ssh-keyscan -p $server_port 127.0.0.1 >> ~/.ssh/known_hosts" \
    out.txt || fail "no step for the unknown key: $(grep -a ssh out.txt)"

ssh-keyscan -p "$server_port" 127.0.0.1 > "$home/.ssh/known_hosts" 2> /dev/null
run_home
[ "$nrover_status" -eq 0 ] || fail "key login: exit status $nrover_status: $(grep -a 'ssh' out.txt)"
[ "$(units Alpha-1 | tail -1)" = "g;y" ] || fail "the board was not logged off"
grep -q 'Accepted publickey' "$E2E_WORK/srv/sshd.log" || fail "sshd saw no key login"

# known_hosts a FIFO (which would block in open()) and then a folder.
rm "$home/.ssh/known_hosts"
mkfifo "$home/.ssh/known_hosts"
start=$SECONDS
run_home
[ $((SECONDS - start)) -lt 30 ] || fail "the FIFO held the call"
grep -qF "ssh: the known hosts file $home/.ssh/known_hosts is not a regular file" out.txt ||
    fail "no reason for the FIFO: $(grep -a ssh out.txt)"
rm "$home/.ssh/known_hosts"
mkdir "$home/.ssh/known_hosts"
run_home
grep -qF "ssh: the known hosts file $home/.ssh/known_hosts is not a regular file" out.txt ||
    fail "no reason for the folder: $(grep -a ssh out.txt)"
echo "ssh home: key and known hosts from \$HOME, a FIFO or folder known_hosts refused"
