# Real servers in front of nrover-board --stdio, for the end-to-end tests:
# OpenSSH's sshd, inetutils telnetd, ser2net. Sourced by board_lib.sh. Each
# server runs from a configuration of its own in srv/ of the scratch folder,
# on a free port of 127.0.0.1, and is stopped when the test ends; nothing of
# the machine's own servers is touched.
#
# A server that is not installed (or needs root to run) makes the test skip
# with exit status 77, or fail under CI (CI=true).

server_pids=()
server_user=

# need_server WHAT HINT COMMAND...: skips the test unless COMMAND succeeds.
need_server() {
    local what=$1 hint=$2
    shift 2
    "$@" > /dev/null 2>&1 && return 0
    if [ "${CI:-}" = true ]; then fail "cannot run $what ($hint)"; fi
    echo "SKIP: cannot run $what ($hint)"
    exit 77
}

is_root() { [ "$(id -u)" -eq 0 ]; }

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Something listens on the port (ss: Debian package iproute2). Looked up, not connected to: a connection
# would be a call (ser2net would open the line for it).
port_open() {
    [ -n "$(ss -Hltn "sport = :$1")" ]
}

server_cleanup() {
    local pid
    for pid in "${server_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for pid in "${server_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    server_pids=()
    if [ -n "$server_user" ]; then
        pkill -KILL -u "$server_user" 2> /dev/null || true
        wait_until 10 userdel "$server_user" 2> /dev/null || echo "could not remove user $server_user" >&2
        server_user=
    fi
}
# Without errexit here: the failing status handed on must not end the trap
# before the board is stopped and the logs are shown.
trap 'status=$?; set +e; server_cleanup; (exit $status); board_cleanup' EXIT

# The folder the servers' files live in; readable by the user they run the
# board as, as is the rest of the scratch folder.
server_dir() {
    mkdir -p "$E2E_WORK/srv"
    chmod 755 "$E2E_WORK"
    echo "$E2E_WORK/srv"
}

# The board's command line for a server to run: the one board of the config.
stdio_board() {
    echo "$BOARD_BIN --stdio --calls $PWD/calls $PWD/$1 $2"
}

# board_script FILE CONFIG NAME: FILE becomes a script that runs the board
# NAME of CONFIG on its standard input and output, for a server to start.
board_script() {
    printf '#!/bin/sh\nexec %s\n' "$(stdio_board "$2" "$3")" > "$1"
    chmod 755 "$1"
}

# start_sshd CONFIG NAME: sshd on a free port, its host key made here, that
# logs in one user made for the test with the password SSH_PASSWORD and runs
# the board NAME of CONFIG as the forced command. Sets server_address
# (user@127.0.0.1:port), server_port and server_known_hosts (empty: the
# caller adds the key itself with ssh-keyscan). With SSH_AUTHORIZED_KEY (a
# public key file) set, that key logs the user in instead of the password;
# with SSH_BANNER (a file) set, sshd shows it before the login.
start_sshd() {
    local config=$1 name=$2 srv
    need_server "OpenSSH's sshd" "apt-get install openssh-server" test -x /usr/sbin/sshd
    need_server "sshd with a test user" "run the test as root" is_root
    need_server "ssh-keyscan" "apt-get install openssh-client" command -v ssh-keyscan
    srv=$(server_dir)
    server_user="nrtest$$"
    # Tests running side by side may hold the user database's lock a moment.
    wait_until 10 useradd -M -d "$srv" -s /bin/sh "$server_user" 2> /dev/null ||
        fail "cannot make the test user"
    set_password() { echo "$server_user:$SSH_PASSWORD" | chpasswd 2> /dev/null; }
    wait_until 10 set_password || fail "cannot set the test user's password"
    mkdir -p calls && chown "$server_user" calls
    chmod -R a+rX "$E2E_WORK"
    ssh-keygen -q -t ed25519 -N '' -f "$srv/host_key"
    server_port=$(free_port)
    cat > "$srv/sshd_config" << CONF
Port $server_port
ListenAddress 127.0.0.1
HostKey $srv/host_key
PidFile none
UsePAM no
$(if [ -n "${SSH_AUTHORIZED_KEY:-}" ]; then
        cp "$SSH_AUTHORIZED_KEY" "$srv/authorized_keys"
        printf 'PasswordAuthentication no\nPubkeyAuthentication yes\nAuthorizedKeysFile %s\n' \
            "$srv/authorized_keys"
    else
        printf 'PasswordAuthentication yes\nPubkeyAuthentication no\nAuthorizedKeysFile none\n'
    fi)
$([ -z "${SSH_BANNER:-}" ] || echo "Banner $SSH_BANNER")
KbdInteractiveAuthentication no
PermitRootLogin no
AllowUsers $server_user
StrictModes no
PermitTTY yes
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PermitUserEnvironment no
ForceCommand $(stdio_board "$config" "$name")
CONF
    # sshd keeps its unprivileged part in here; an empty folder is all it needs.
    mkdir -p /run/sshd
    /usr/sbin/sshd -D -e -f "$srv/sshd_config" > "$srv/sshd.log" 2>&1 &
    server_pids+=($!)
    wait_until 10 port_open "$server_port" || fail "sshd did not listen: $(cat "$srv/sshd.log")"
    server_address="$server_user@127.0.0.1:$server_port"
    server_known_hosts="$srv/known_hosts"
    : > "$server_known_hosts"
}

# trust_sshd: the step the program's reason asks for, to the test's file.
trust_sshd() {
    ssh-keyscan -p "$server_port" 127.0.0.1 >> "$server_known_hosts" 2> /dev/null
    [ -s "$server_known_hosts" ] || fail "ssh-keyscan found no key"
}

is_server_mode() {
    case $1 in ssh | telnetd | ser2net) return 0 ;; esac
    return 1
}

# start_server MODE CONFIG: the mode's server in front of the config's first
# board, trusted where it needs trust. Sets server_address (the phone field)
# and server_com1 (the port word).
start_server() {
    local name
    name=$(sed -n 's/^name *= *//p' "$2" | head -1)
    case $1 in
    ssh)
        SSH_PASSWORD=$(sed -n 's/^password *= *//p' "$2" | head -1)
        start_sshd "$2" "$name"
        trust_sshd
        # Known-hosts files are often hashed (HashKnownHosts): so is this one.
        ssh-keygen -q -H -f "$server_known_hosts" > /dev/null 2>&1
        grep -q '^|1|' "$server_known_hosts" || fail "the known hosts were not hashed"
        export NROVER_KNOWN_HOSTS=$server_known_hosts
        server_com1=ssh
        ;;
    telnetd)
        start_telnetd "$2" "$name"
        server_com1=telnet
        ;;
    ser2net)
        start_ser2net "$2" "$name"
        server_com1=telnet
        ;;
    esac
}

# start_raw_board CONFIG NAME: the board NAME of CONFIG behind a plain TCP
# listener on a free port (socat, one board per connection), no telnet on
# the line. Sets raw_address (127.0.0.1:port).
start_raw_board() {
    local srv port
    need_server "socat" "apt-get install socat" command -v socat
    srv=$(server_dir)
    board_script "$srv/raw-$2.sh" "$1" "$2"
    mkdir -p calls
    port=$(free_port)
    socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" "EXEC:$srv/raw-$2.sh" \
        2> "$srv/raw-$2.log" &
    server_pids+=($!)
    wait_until 10 port_open "$port" || fail "socat did not listen: $(cat "$srv/raw-$2.log")"
    raw_address="127.0.0.1:$port"
}

# start_telnetd CONFIG NAME: inetutils telnetd, one per connection from
# socat's listener on a free port, running the board NAME of CONFIG in place
# of login. Sets server_address (127.0.0.1:port).
start_telnetd() {
    local srv port
    need_server "inetutils telnetd" "apt-get install inetutils-telnetd" test -x /usr/sbin/telnetd
    need_server "socat" "apt-get install socat" command -v socat
    srv=$(server_dir)
    board_script "$srv/board.sh" "$1" "$2"
    mkdir -p calls
    port=$(free_port)
    # nofork: telnetd gets the connection itself, as from inetd.
    socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
        "EXEC:/usr/sbin/telnetd -h -E $srv/board.sh,nofork" 2> "$srv/socat.log" &
    server_pids+=($!)
    wait_until 10 port_open "$port" || fail "socat did not listen: $(cat "$srv/socat.log")"
    server_address="127.0.0.1:$port"
}

# No NUL and no telnet command (IAC) among what the board read of a call.
check_clean_units() {
    ! grep -E '^>.*\\x(00|FF)' "calls/$1.transcript" ||
        fail "the board read NULs or telnet commands"
}

# start_ser2net CONFIG NAME: ser2net on a free port, offering RFC 2217 on its
# telnet side, in front of a pty whose other side is the board NAME of
# CONFIG (socat holds the pty and starts the board once ser2net opens the
# line). Sets server_address (127.0.0.1:port).
start_ser2net() {
    local srv port
    need_server "ser2net" "apt-get install ser2net" command -v ser2net
    need_server "socat" "apt-get install socat" command -v socat
    srv=$(server_dir)
    board_script "$srv/board.sh" "$1" "$2"
    mkdir -p calls
    socat "PTY,link=$srv/tty,rawer,wait-slave" "EXEC:$srv/board.sh" 2> "$srv/socat.log" &
    server_pids+=($!)
    wait_until 10 test -e "$srv/tty" || fail "socat made no pty: $(cat "$srv/socat.log")"
    port=$(free_port)
    cat > "$srv/ser2net.yaml" << CONF
connection: &board
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$srv/tty,2400n81,local
CONF
    ser2net -n -u -c "$srv/ser2net.yaml" -P "$srv/ser2net.pid" > "$srv/ser2net.log" 2>&1 &
    server_pids+=($!)
    wait_until 10 port_open "$port" || fail "ser2net did not listen: $(cat "$srv/ser2net.log")"
    # The caller reaches it through a tap that writes down the telnet talk.
    tap_port=$(free_port)
    socat -x "TCP-LISTEN:$tap_port,bind=127.0.0.1,reuseaddr,fork" "TCP:127.0.0.1:$port" \
        2> "$srv/tap.log" &
    server_pids+=($!)
    wait_until 10 port_open "$tap_port" || fail "the tap did not listen"
    server_address="127.0.0.1:$tap_port"
}

# tap_saw DIRECTION HEX: the tap saw the bytes HEX ("ff fc 2c") go from the
# caller (>) or to it (<), within one of its hex lines.
tap_saw() {
    awk -v dir="$1" -v pat="$2" '/^[<>] /{d=$1; next} d==dir && $0 ~ pat {seen=1}
        END {exit !seen}' "$E2E_WORK/srv/tap.log"
}
