#!/usr/bin/env python3
"""Plays a Hayes modem on the master side of a pty for the end-to-end tests.

Prints the slave's path on its first line of standard output, then answers:
"OK" to AT commands, and to each dial command the next result of --results
(BUSY, NOCARRIER, CONNECT, ERROR, or SILENT for no answer at all). After a CONNECT it waits --online seconds and
then reports "NO CARRIER", as a modem does when the board hangs up ("inf"
stays online until the caller escapes with "+++"). Every byte received is
written to --log with the time it arrived (seconds, 3 decimals).

--board FILE puts a scripted board behind the modem, a JSON object:
  "greeting": text sent once the line is up (after "delay" seconds, 0.3),
  "repeat":   seconds; the greeting is sent again this often while online,
  "again":    what is sent at each repeat in place of the greeting,
  "script":   a list of steps {"on": regex, "send": text, "hangup": bool}.
While online, every line the caller ends with CR is matched in full against
the next step only: a match sends the step's text (then NO CARRIER when
"hangup" is set) and moves on; any other line is ignored. Texts are sent as
latin-1, so "\\u00b3" is the byte 0xB3. Each step taken is written to
--steps, one index a line, so a test can tell how far the board got.
"""
import argparse
import json
import os
import re
import select
import time
import tty

parser = argparse.ArgumentParser()
parser.add_argument("--results", default="BUSY")
parser.add_argument("--online", type=float, default=1.0)
parser.add_argument("--log", required=True)
parser.add_argument("--lifetime", type=float, default=300.0)
parser.add_argument("--board")
parser.add_argument("--steps")
args = parser.parse_args()

board = {}
if args.board:
    with open(args.board) as f:
        board = json.load(f)
script = board.get("script", [])
greeting = board.get("greeting", "")
repeat = board.get("repeat")
again = board.get("again", greeting)
delay = board.get("delay", 0.3)

master, slave = os.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)

results = [r for r in args.results.split(",") if r]
log = open(args.log, "w")
steps_log = open(args.steps, "w") if args.steps else None
start = time.monotonic()
line = b""
online = False
hangup_at = None
greet_at = None
first_greeting_at = None
step = 0


def send(data):
    os.write(master, data)


def say(text):
    send(b"\r\n" + text.encode() + b"\r\n")


def drop_carrier():
    global online, hangup_at, greet_at
    online = False
    hangup_at = greet_at = None
    say("NO CARRIER")


def board_line(text):
    """A line the caller sent to the board while online."""
    global step
    if step >= len(script):
        return
    rule = script[step]
    if not re.fullmatch(rule["on"], text.decode("latin-1")):
        return
    if steps_log:
        steps_log.write("%d\n" % step)
        steps_log.flush()
    step += 1
    send(rule.get("send", "").encode("latin-1"))
    if rule.get("hangup"):
        drop_carrier()


def modem_command(command):
    global online, hangup_at, greet_at, first_greeting_at
    command = command.strip().upper()
    if not command.startswith(b"AT"):
        return
    if command.startswith(b"ATD"):
        result = results.pop(0) if results else "NOCARRIER"
        if result == "CONNECT":
            say("CONNECT 2400")
            online = True
            hangup_at = time.monotonic() + args.online
            greet_at = time.monotonic() + delay if greeting else None
            first_greeting_at = greet_at
        elif result == "BUSY":
            say("BUSY")
        elif result == "ERROR":
            say("ERROR")
        elif result == "SILENT":
            pass  # a dead modem: the dial gets no result word at all
        else:
            say("NO CARRIER")
    else:
        say("OK")


deadline = start + args.lifetime
while time.monotonic() < deadline:
    ready, _, _ = select.select([master], [], [], 0.05)
    now = time.monotonic()
    if online and hangup_at is not None and now >= hangup_at:
        drop_carrier()
    if online and greet_at is not None and now >= greet_at:
        send((greeting if greet_at == first_greeting_at else again).encode("latin-1"))
        greet_at = now + repeat if repeat else None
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
        text, line = line.split(b"\r", 1)
        if online and b"+++" in text:
            # The caller escaped to command mode: the board is no longer heard.
            online = False
            hangup_at = greet_at = None
        if online:
            board_line(text)
        else:
            modem_command(text.replace(b"+++", b""))
    if online and b"+++" in line:
        online = False
        hangup_at = greet_at = None
