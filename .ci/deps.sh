#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# As root it runs apt-get itself; otherwise it prints the line to run.
set -euo pipefail
packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libncurses-dev
          python3 lrzsz faketime tmux expect strace clang libclang-rt-dev telnet libbenchmark-dev mandoc groff-base lintian systemd
          libssh-dev libvterm-dev openssh-server inetutils-telnetd socat ser2net iproute2)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
