#!/usr/bin/env python3
"""Plays a Hayes modem on the master side of a pty for the end-to-end tests.

Prints the slave's path on its first line of standard output, then answers:
"OK" to AT commands, and to each dial command the next result of --results
(BUSY, NOCARRIER or CONNECT). After a CONNECT it waits --online seconds and
then reports "NO CARRIER", as a modem does when the board hangs up. Every byte
received is written to --log with the time it arrived (seconds, 3 decimals).
"""
import argparse
import os
import select
import sys
import time
import tty

parser = argparse.ArgumentParser()
parser.add_argument("--results", default="BUSY")
parser.add_argument("--online", type=float, default=1.0)
parser.add_argument("--log", required=True)
parser.add_argument("--lifetime", type=float, default=300.0)
args = parser.parse_args()

master, slave = os.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)

results = [r for r in args.results.split(",") if r]
log = open(args.log, "w")
start = time.monotonic()
line = b""
hangup_at = None
deadline = start + args.lifetime


def say(text):
    os.write(master, b"\r\n" + text.encode() + b"\r\n")


while time.monotonic() < deadline:
    timeout = 0.2
    ready, _, _ = select.select([master], [], [], timeout)
    now = time.monotonic()
    if hangup_at is not None and now >= hangup_at:
        hangup_at = None
        say("NO CARRIER")
    if not ready:
        continue
    try:
        data = os.read(master, 4096)
    except OSError:
        time.sleep(0.1)
        continue
    for b in data:
        log.write("%.3f %d\n" % (now - start, b))
    log.flush()
    line += data
    while b"\r" in line:
        command, line = line.split(b"\r", 1)
        command = command.replace(b"+++", b"").strip().upper()
        if not command.startswith(b"AT"):
            continue
        if command.startswith(b"ATD"):
            result = results.pop(0) if results else "NOCARRIER"
            if result == "CONNECT":
                say("CONNECT 2400")
                hangup_at = now + args.online
            elif result == "BUSY":
                say("BUSY")
            else:
                say("NO CARRIER")
        else:
            say("OK")
