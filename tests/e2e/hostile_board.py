#!/usr/bin/env python3
"""A hostile telnet board for the end-to-end tests: it takes one call on a
loopback port, agrees to binary, sends a greeting line and then one kind of
flood. It never reads what the caller sends unless told to.

  hostile_board.py --port-file F --kind KIND [--bytes N] [--done F]

KIND: negotiate (IAC DO x / IAC WILL x over every option, without end),
text (letters without CR), nul, ff (raw 0xFF bytes), sub (subnegotiations
without end, each left open and ended by the next IAC SB, the last by a NOP), lines (CR-terminated lines), quiet (the greeting
only), late (sends only telnet NOPs for LATE_SECONDS, then agrees to binary and
records what the caller sends to --record for RECORD_SECONDS), stamped and
stamped-flood (see stamped()). With --bytes the flood stops after N bytes, then the board writes
--done once the caller has taken everything from the socket, sends the
closing text of the kind and stays on the line, silent.
"""
import argparse
import fcntl
import os
import socket
import struct
import sys
import termios
import time

IAC, DONT, DO, WONT, WILL, SB, SE, NOP = 255, 254, 253, 252, 251, 250, 240, 241
BINARY, TTYPE = 0, 24
GREETING = b"\r\nHostile board\r\nWELCOME-MARK\r\n"
SB_BODY = b"SBJUNK"
LATE_SECONDS = 0.5  # well within the two seconds the caller waits for the answer
RECORD_SECONDS = 1.0
STAMPED_LINES = 3000  # about 39 KB, less than the capture log's buffer


def block(kind):
    if kind == "negotiate":
        return b"".join(bytes([IAC, DO if x % 2 else WILL, x]) for x in range(256)) * 64
    if kind == "text":
        return b"The quick brown fox jumps over the lazy dog " * 1500
    if kind == "nul":
        return b"\0" * 65536
    if kind == "ff":
        return b"\xff" * 65536
    if kind == "sub":
        # each one well within the length a subnegotiation may have
        return (bytes([IAC, SB, TTYPE]) + SB_BODY * 600) * 16
    if kind == "lines":
        return b"\nA line of board text that goes on to its CR at the end.\r" * 1000
    return b""


def queued(conn):
    return struct.unpack("i", fcntl.ioctl(conn, termios.TIOCOUTQ, b"\0\0\0\0"))[0]


def stamped(conn, a):
    """Numbered lines and a first-name prompt; --record gets the moment its
    answer came, in nanoseconds of the time of day. Then silence, or for
    stamped-flood numbered lines at about 1.6 MB/s until the caller goes."""
    conn.sendall(b"".join(b"LINE %06d\r\n" % i for i in range(STAMPED_LINES)) + b"FIRST NAME? ")
    got = b""
    while b"\r" not in got:
        piece = conn.recv(4096)
        if not piece:
            return 1
        got += piece
    with open(a.record + ".tmp", "w") as f:
        f.write(str(time.time_ns()))
    os.rename(a.record + ".tmp", a.record)
    sent = 0
    try:
        while True:
            if a.kind == "stamped-flood":
                conn.sendall(b"".join(b"\r\nAFTER %08d" % (sent + k) for k in range(1000)))
                sent += 1000
                time.sleep(0.01)
            else:
                time.sleep(1)
    except (BrokenPipeError, ConnectionResetError):
        return 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port-file", required=True)
    p.add_argument("--kind", required=True)
    p.add_argument("--bytes", type=int, default=0)
    p.add_argument("--done")
    p.add_argument("--record")
    a = p.parse_args()

    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    with open(a.port_file + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(a.port_file + ".tmp", a.port_file)
    conn, _ = server.accept()
    if a.kind == "late":
        # Only telnet commands meanwhile, often enough to keep the caller waiting.
        end = time.monotonic() + LATE_SECONDS
        while time.monotonic() < end:
            conn.sendall(bytes([IAC, NOP]))
            time.sleep(0.05)
    conn.sendall(bytes([IAC, DO, BINARY, IAC, WILL, BINARY]) + GREETING)
    if a.kind == "late":
        got, end = b"", time.monotonic() + RECORD_SECONDS
        while time.monotonic() < end:
            conn.settimeout(max(end - time.monotonic(), 0.01))
            try:
                got += conn.recv(4096)
            except socket.timeout:
                pass
        with open(a.record, "wb") as f:
            f.write(got)
    if a.kind.startswith("stamped"):
        return stamped(conn, a)
    if a.kind == "sub":
        conn.sendall(bytes([IAC, SB, TTYPE]))
    piece = block(a.kind)
    sent = 0
    try:
        while piece and (a.bytes == 0 or sent < a.bytes):
            conn.sendall(piece)
            sent += len(piece)
        while queued(conn) > 0:
            time.sleep(0.05)
        if a.kind == "sub":
            conn.sendall(bytes([IAC, NOP]) + b"\r\nAFTER-SB\r\n")
        if a.done:
            with open(a.done, "w") as f:
                f.write(str(sent))
        while True:
            time.sleep(1)
    except (BrokenPipeError, ConnectionResetError):
        pass


if __name__ == "__main__":
    sys.exit(main())
