#!/usr/bin/env python3
"""make bench: measures nrover and prints one table, each row with its figure,
its target and an anchor measured in the same run.

  1  idle cost of a wait that never ends, virtual modem and pty modem;
     anchor: the same wait as a tight polling loop (the nrover-spin build)
  2  reaction time, first-name prompt -> login line and menu -> next command,
     from the simulated board's stamps, with board and caller pinned to one
     CPU and to two; anchor: the floor caller, pinned the same way
  3  throughput of the receive step in-process (Google Benchmark), the
     whole binary flooded with 50 MB in the terminal view, and with 50 MB (below
     the capture log's cap) in status mode over telnet and over a pty, and the
     first prompt of a board that never negotiates; anchors: the step with a
     search of the whole line per pass, the floor caller, socat and cat
  4  nrover against an expect script doing the same walk on the same board:
     CPU per session and per prompt, reaction p99 (anchors: expect, the floor
     caller)
  5  start-up to the first status screen (anchor: clear(1) on the same pty),
     peak memory of a 50-board session (anchor: a 1-board session)

  6  wake-ups per second of a wait on a silent line, headless and with the
     clock shown; anchor: expect waiting the same way
  7  wall time and CPU per board of a 50-board session over telnet at real
     speed; anchor: expect driving the same boards the same way; wall time
     of 6 boards on 3 lines, anchor: the same session on one line
  8  wake-ups per second while a download trickles in for 10 s, headless and
     with the clock shown; anchor: rz's own wake-ups in the same transfer

Usage: run_bench.py [--build DIR] [--out FILE] [--quick] [--only PARTS]
"""

import argparse
import contextlib
import datetime
import fcntl
import glob
import json
import os
import platform
import shutil
import socket
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BULLETIN = "1 | News | The new hard disk is in. | Bring your own diskettes."
MAX_BULLETINS = 128  # what the 255 characters of the bulletins field hold: "1 1 ... 1"
# WILL and DO for BINARY and SUPPRESS-GO-AHEAD: a board's own offers, which are
# also its yes to the caller's.
TELNET_AGREE = bytes([255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 253, 3])
FLOOD_LINE = (b"Flood line of eighty characters, the same again and again, "
              b"over and over: ABCDEFGHIJ")[:80] + b"\r\n"


def log(*parts):
    print("bench:", *parts, file=sys.stderr, flush=True)


def at_once(keys, measure):
    """measure(key) for every key, each in a thread of its own, all at once;
    the results by key. An exception in one is raised after all have ended."""
    runs = {}

    def one(key):
        try:
            runs[key] = measure(key)
        except Exception as e:  # reported after the join
            runs[key] = e

    threads = [threading.Thread(target=one, args=(k,)) for k in keys]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in runs.values():
        if isinstance(r, Exception):
            raise r
    return runs


@contextlib.contextmanager
def headless(argv, work, key, env):
    """A program without a terminal, its output in work/KEY.out; killed on
    leaving, with what it started."""
    with open(os.path.join(work, key + ".out"), "w") as out:
        proc = subprocess.Popen(argv, cwd=work, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT)
        try:
            yield proc
        finally:
            for child in h.children(proc.pid):
                for kill in (os.killpg, os.kill):
                    try:
                        kill(child, signal.SIGKILL)
                    except OSError:
                        pass
            proc.kill()
            proc.wait()


class Bench:
    def __init__(self, args):
        self.build = os.path.abspath(args.build)
        self.nrover = os.path.join(self.build, "nrover")
        self.spin = os.path.join(self.build, "bench", "nrover-spin")
        self.board = os.path.join(self.build, "nrover-board")
        self.floor = os.path.join(self.build, "bench", "floor_caller")
        self.micro = os.path.join(self.build, "bench", "nrover_receive_bench")
        self.rusage_of = os.path.join(self.build, "bench", "rusage_of")
        self.walk_exp = os.path.join(ROOT, "bench", "walk.exp")
        self.quick = args.quick
        self.idle_seconds = 5 if args.quick else 20
        self.sessions = 2 if args.quick else 8
        self.scratch = tempfile.mkdtemp(prefix="nrover-bench.")
        self.rows = []
        self.notes = []
        cpus = sorted(os.sched_getaffinity(0))
        # The last two CPUs: the board on the first, the caller on the same one
        # or on the other.
        self.cpus = cpus[-2:] if len(cpus) >= 2 else cpus * 2

    def work(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path)
        h.write_settings(path)
        return path

    def note_once(self, text):
        if text not in self.notes:
            self.notes.append(text)

    def row(self, number, what, figure, target, anchor, met, ratio="-"):
        self.rows.append((number, what, figure, anchor, ratio, target, "yes" if met else "**NO**"))

    # ---- 1: idle cost ------------------------------------------------------

    def idle_once(self, binary, pty):
        kind = "pty" if pty else "telnet"
        work = self.work("idle-%s-%s" % (kind, os.path.basename(binary)))
        phone = "555-0100"
        conf = h.board_config("Idle", phone if pty else "127.0.0.1:1", never_show_menu="yes")
        with h.Boards(self.board, work, conf, pty=pty) as boards:
            if not pty:
                phone = boards.address["Idle"]
            h.write_directory(work, [h.directory_record("Idle", phone)])
            h.write_session(work, "idle.ses", ["Idle"])
            env = {"NROVER_COM1": boards.slave if pty else "telnet"}
            with h.Program(binary, work, ["idle.ses"], env=env) as p:
                if not boards.wait_for("Idle", "> " + h.USER, 60):
                    raise RuntimeError("idle: no login on the %s board; see %s" % (kind, work))
                time.sleep(0.2)  # the login line's echo and the wait's first passes
                waiting, cpu_before = time.monotonic(), p.cpu_so_far()
                time.sleep(self.idle_seconds)
                in_wait = p.cpu_so_far() - cpu_before
                p.kill()
                return {"cpu": p.cpu(), "in_wait": in_wait, "wait": p.ended - waiting,
                        "life": p.ended - p.started}

    def idle_rows(self):
        log("idle: four waits of %d s at once (virtual modem and pty, program and tight loop)"
            % self.idle_seconds)
        runs = {}

        def one(key, binary, pty):
            runs[key] = self.idle_once(binary, pty)

        threads = [threading.Thread(target=one, args=((b, pty), b, pty))
                   for b in (self.nrover, self.spin) for pty in (False, True)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for pty, label in ((False, "virtual modem (telnet)"), (True, "pty modem")):
            real, spin = runs[(self.nrover, pty)], runs[(self.spin, pty)]
            share = real["cpu"] / real["wait"] * 100
            self.row("1", "Idle: waiting for a menu that never comes, %s, %.0f s" % (label, real["wait"]),
                     "%.4f CPU s = %.3f%% of a core (in the wait alone %.4f s)"
                     % (real["cpu"], share, real["in_wait"]), "< 0.2% of a core",
                     "tight loop: %.2f CPU s (in the wait alone %.2f s = %.0f%%)"
                     % (spin["cpu"], spin["in_wait"], spin["in_wait"] / spin["wait"] * 100),
                     share < 0.2, "%.4f of the loop" % (real["in_wait"] / spin["in_wait"]))
        self.notes.append("Idle: the first figure is the child's getrusage() over its whole run "
                          "(start-up, modem set-up, dial and login as well as the wait), divided by "
                          "the wait; \"in the wait alone\" is the scheduler's count "
                          "(/proc/PID/sched) over the wait only.")

    # ---- 2 and 4: reaction time and the expect comparison -------------------

    def pinning(self, pin):
        """taskset prefixes for the board and the caller: both on one CPU, or
        each on a CPU of its own."""
        board_cpu = self.cpus[0]
        caller_cpu = board_cpu if pin == "one" else self.cpus[1]
        return (["taskset", "-c", str(board_cpu)], ["taskset", "-c", str(caller_cpu)])

    @staticmethod
    def pin_label(pin):
        return "board and caller on one CPU" if pin == "one" else "board and caller on two CPUs"

    def login_rows(self, pin):
        log("reaction: 1000 refused logins, nrover and the floor caller, %s" % self.pin_label(pin))
        board_pin, caller_pin = self.pinning(pin)
        work = self.work("login-" + pin)
        conf = h.board_config("Login", "127.0.0.1:1", refuse_password="yes", max_login_tries=1001)
        with h.Boards(self.board, work, conf, stamps=True, wrapper=board_pin) as boards:
            address = boards.address["Login"]
            h.write_directory(work, [h.directory_record("Login", address)])
            h.write_session(work, "login.ses", ["Login"])
            with h.Program(self.nrover, work, ["login.ses"], env={"NROVER_COM1": "telnet"},
                           wrapper=caller_pin) as p:
                if p.wait(180) is None:
                    raise RuntimeError("login: nrover did not finish; see " + work)
            host, port = address.split(":")
            status, _, _ = h.run_command(caller_pin + [self.floor, host, port, "--answer",
                                                       "FIRST NAME? ",
                                                       "%s;%s\\r" % (h.USER, h.PASSWORD)],
                                         work, 120)
            if status != 0:
                raise RuntimeError("login: the floor caller failed; see " + work)
            time.sleep(0.2)
            stamps = boards.stamps()
        mine = [us for kind, us in h.round_trips([s for s in stamps if s[2] == 1]) if kind == "login"]
        floor = [us for kind, us in h.round_trips([s for s in stamps if s[2] == 2]) if kind == "login"]
        self.row("2", "Reaction: \"FIRST NAME? \" -> login line, %d round trips, loopback telnet, %s"
                 % (len(mine), self.pin_label(pin)), self.p50_p99(mine), "p99 < 2 ms",
                 "floor caller: " + self.p50_p99(floor), percentile(mine, 99) < 2000,
                 "p99 %.1fx the floor" % (percentile(mine, 99) / percentile(floor, 99)))

    @staticmethod
    def p50_p99(values):
        return "p50 %s, p99 %s" % (ms(percentile(values, 50)), ms(percentile(values, 99)))

    def walk_script(self, path, bulletins):
        """The walk of walk.exp for the floor caller, expect and send in order."""
        steps = ["send \\r", "expect FIRST NAME? ", "send %s;%s\\r" % (h.USER, h.PASSWORD),
                 "expect MAIN MENU", "send H\\r", "send E\\r", "send \\r", "expect MAIN MENU"]
        for b in bulletins:
            steps += ["send B\\r", "send  ", "send %s\\r" % b, "expect Enter bulletin number",
                      "send \\r", "expect MAIN MENU"]
        steps += ["send M\\r", "expect MESSAGE MENU", "send R\\r", "send N\\r", "send \\r",
                  "expect MESSAGE MENU", "send Q\\r", "expect MAIN MENU", "send F\\r",
                  "expect FILE MENU", "send Q\\r", "expect MAIN MENU", "send g;y\\r"]
        with open(path, "w") as f:
            f.write("\n".join(steps) + "\n")

    def walk_rows(self, pin):
        n = self.sessions
        log("walk: %d sessions each of nrover, expect and the floor caller, %d bulletins a session, %s"
            % (n, MAX_BULLETINS, self.pin_label(pin)))
        board_pin, caller_pin = self.pinning(pin)
        work = self.work("walk-" + pin)
        bulletins = ["1"] * MAX_BULLETINS
        conf = h.board_config("Walk", "127.0.0.1:1", bulletin=BULLETIN)
        script = os.path.join(work, "walk.script")
        self.walk_script(script, bulletins)
        cpu = {"nrover": [], "expect": [], "floor": []}
        calls = {"nrover": [], "expect": [], "floor": []}
        with h.Boards(self.board, work, conf, stamps=True, wrapper=board_pin) as boards:
            address = boards.address["Walk"]
            host, port = address.split(":")
            h.write_directory(work, [h.directory_record("Walk", address, bulletins=" ".join(bulletins))])
            h.write_session(work, "walk.ses", ["Walk"])
            call = 0
            for _ in range(n):
                call += 1
                with h.Program(self.nrover, work, ["walk.ses"], env={"NROVER_COM1": "telnet"},
                               wrapper=caller_pin) as p:
                    if p.wait(180) is None or os.waitstatus_to_exitcode(p.status) != 0:
                        raise RuntimeError("walk: nrover did not complete; see " + work)
                    cpu["nrover"].append(p.cpu())
                    calls["nrover"].append(call)
            for who, argv in (("expect", ["expect", self.walk_exp, host, port, h.USER, h.PASSWORD]
                               + bulletins),
                              ("floor", [self.floor, host, port, "--script", script])):
                for _ in range(n):
                    call += 1
                    status, rusage, _ = h.run_command(caller_pin + argv, work, 180)
                    if status != 0:
                        raise RuntimeError("walk: %s failed; see %s" % (who, work))
                    cpu[who].append(rusage.ru_utime + rusage.ru_stime)
                    calls[who].append(call)
            time.sleep(0.2)
            stamps = boards.stamps()
            units = {who: boards.transcript("Walk", calls[who][0]) for who in calls}

        def trips(who, kinds):
            return [us for kind, us in h.round_trips([s for s in stamps if s[2] in calls[who]])
                    if kind in kinds]

        menus = trips("nrover", ("menu",))
        floor_menus = trips("floor", ("menu",))
        self.row("2", "Reaction: menu -> next command, %d round trips in %d sessions, %s"
                 % (len(menus), n, self.pin_label(pin)),
                 self.p50_p99(menus), "p99 < 2 ms",
                 "floor caller: " + self.p50_p99(floor_menus),
                 percentile(menus, 99) < 2000,
                 "p99 %.1fx the floor" % (percentile(menus, 99) / percentile(floor_menus, 99)))

        all_kinds = ("login", "menu", "prompt")
        mine_cpu, their_cpu = statistics.mean(cpu["nrover"]), statistics.mean(cpu["expect"])
        floor_cpu = statistics.mean(cpu["floor"])

        def per_prompt(who, session_cpu):
            prompts = len(trips(who, all_kinds)) / n
            return session_cpu / prompts * 1e6 if prompts else float("nan")

        self.row("4", "CPU per session of the walk (login, %d bulletins, menus, log-off), %s"
                 % (MAX_BULLETINS, self.pin_label(pin)),
                 "nrover %.3f s" % mine_cpu, "less than expect",
                 "expect+telnet %.3f s; floor caller %.3f s" % (their_cpu, floor_cpu),
                 mine_cpu < their_cpu, "expect/nrover %.1f" % (their_cpu / mine_cpu))
        mine_pp, their_pp = per_prompt("nrover", mine_cpu), per_prompt("expect", their_cpu)
        floor_pp = per_prompt("floor", floor_cpu)
        self.row("4", "CPU per prompt answered, the same walk, %s" % self.pin_label(pin),
                 "nrover %.0f us" % mine_pp, "less than expect",
                 "floor caller %.0f us; expect+telnet %.0f us" % (floor_pp, their_pp),
                 mine_pp < their_pp,
                 "%.1fx the floor, %.2f of expect" % (mine_pp / floor_pp, mine_pp / their_pp))
        mine_p99, their_p99 = percentile(trips("nrover", all_kinds), 99), percentile(trips("expect", all_kinds), 99)
        self.row("4", "Reaction p99 over every prompt of the walk, %d sessions, %s"
                 % (n, self.pin_label(pin)),
                 "nrover %s" % ms(mine_p99), "lower than expect",
                 "expect+telnet %s; floor caller %s"
                 % (ms(their_p99), ms(percentile(trips("floor", all_kinds), 99))),
                 mine_p99 < their_p99, "expect/nrover %.1f" % (their_p99 / mine_p99))
        if same_walk(units["nrover"], units["expect"]) and same_walk(units["nrover"], units["floor"]):
            self.note_once("The board read the same units from nrover, expect and the floor caller "
                              "(a repeated login line aside: the board asks for the name again after the "
                              "empty line all three send first, and whether that second prompt comes "
                              "separately depends on how fast the telnet options are agreed).")
        else:
            self.note_once("WARNING: the board read different walks from nrover, expect and the floor "
                              "caller; see the transcripts in " + work)

    # ---- 3: throughput -------------------------------------------------------

    def micro_rows(self):
        log("throughput: the receive step under Google Benchmark")
        out = os.path.join(self.scratch, "receive_step.json")
        argv = [self.micro, "--benchmark_out=" + out, "--benchmark_out_format=json"]
        if self.quick:
            argv.append("--benchmark_min_time=0.1")
        done = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise RuntimeError("the receive-step benchmark failed:\n" + done.stderr)
        with open(out) as f:
            results = {b["name"]: b["bytes_per_second"] / 1e6 for b in json.load(f)["benchmarks"]}
        self.micro_results = results

        def rate(name):
            return results[name]

        lines, lines_anchor = rate("BM_Lines80"), rate("BM_Lines80WholeLineSearch")
        self.row("3", "Receive step, 80-character lines, status screen, capture on",
                 "%.0f MB/s" % lines, ">= 20 MB/s", "whole-line search: %.0f MB/s" % lines_anchor,
                 lines >= 20, "%.2fx the search" % (lines / lines_anchor))
        sizes = ["1024", "1048576", "10485760"]
        long_rates = [rate("BM_OneLongLine/" + s) for s in sizes]
        flat = long_rates[2] >= 0.5 * long_rates[0]
        self.row("3", "Receive step, one line without CR: 1 KB / 1 MB / 10 MB",
                 " / ".join("%.0f" % r for r in long_rates) + " MB/s",
                 ">= 20 MB/s; flat: 10 MB at least half the 1 KB rate",
                 "whole-line search: %.0f / %.1f MB/s (1 KB / 1 MB)"
                 % (rate("BM_OneLongLineWholeLineSearch/1024"),
                    rate("BM_OneLongLineWholeLineSearch/1048576")),
                 min(long_rates) >= 20 and flat)
        noisy = rate("BM_NoisyLines80")
        self.row("3", "Receive step, 20% of bytes above 127, noise filter on",
                 "%.0f MB/s" % noisy, ">= 20 MB/s",
                 "whole-line search: %.0f MB/s" % rate("BM_NoisyLines80WholeLineSearch"), noisy >= 20,
                 "%.2fx the search" % (noisy / rate("BM_NoisyLines80WholeLineSearch")))

    def flood_rows(self):
        total = (5 if self.quick else 50) * 1000 * 1000
        log("flood: %d MB in the terminal view, nrover and the floor caller" % (total // 1000000))
        work = self.work("flood")
        runs = 1 if self.quick else 3

        def median_run(caller):
            results = sorted((self.flood_once(work, total, caller) for _ in range(runs)),
                             key=lambda r: r["wall"])
            return results[len(results) // 2]

        mine = median_run(self.nrover_flood)
        floor = median_run(self.floor_flood)
        mb = total / 1e6
        self.row("3", "Whole binary, terminal view, %.0f MB flood over loopback telnet, median of %d"
                 % (mb, runs),
                 "%.2f s wall (%.0f MB/s), %.2f CPU s" % (mine["wall"], mb / mine["wall"], mine["cpu"]),
                 ">= 20 MB/s", "floor caller: %.2f s wall, %.2f CPU s" % (floor["wall"], floor["cpu"]),
                 mb / mine["wall"] >= 20, "%.3f of the floor" % (floor["wall"] / mine["wall"]))

    def nrover_flood(self, work, port):
        h.write_directory(work, [h.directory_record("Flood", "127.0.0.1:%d" % port)])
        h.write_session(work, "flood.ses", ["Flood"])
        with h.Program(self.nrover, work, ["flood.ses"], env={"NROVER_COM1": "telnet"}) as p:
            p.type("+")  # the terminal view, taken at the first pass
            if p.wait(300) is None:
                raise RuntimeError("flood: nrover did not finish; see " + work)
            return p.cpu()

    def floor_flood(self, work, port):
        status, rusage, _ = h.run_command([self.floor, "127.0.0.1", str(port), "--answer",
                                           "FIRST NAME? ", "%s;%s\\r" % (h.USER, h.PASSWORD)],
                                          work, 300)
        if status != 0:
            raise RuntimeError("flood: the floor caller failed; see " + work)
        return rusage.ru_utime + rusage.ru_stime

    @staticmethod
    def flood_once(work, total, caller, negotiate=True):
        """A board that answers the call with total bytes of 80-character lines
        and then asks for the first name; the time is from its first byte to
        the login line. A plain reader, which answers nothing, gets the end of
        the stream instead of the prompt, and the time runs until it has read
        everything and closed. Without negotiate the board sends no telnet
        command at all."""
        plain = caller.__name__ == "socat_flood"
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        port = listener.getsockname()[1]
        result = {}

        def serve():
            conn, _ = listener.accept()
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            if negotiate:
                conn.sendall(TELNET_AGREE)
            chunk = FLOOD_LINE * ((1 << 20) // len(FLOOD_LINE))
            started = time.monotonic()
            sent = 0
            while sent < total:
                piece = chunk[:total - sent]
                conn.sendall(piece)
                sent += len(piece)
            if plain:
                conn.shutdown(socket.SHUT_WR)
                while conn.recv(4096):
                    pass
                result["wall"] = time.monotonic() - started
                conn.close()
                return
            conn.sendall(b"\r\nWhat is your FIRST NAME? ")
            seen = b""
            answer = ("%s;%s\r" % (h.USER, h.PASSWORD)).encode()
            while answer not in seen:
                data = conn.recv(4096)
                if not data:
                    break
                seen = (seen + data)[-256:]
            result["wall"] = time.monotonic() - started
            conn.close()

        server = threading.Thread(target=serve, daemon=True)
        server.start()
        got = caller(work, port)
        result.update(got if isinstance(got, dict) else {"cpu": got})
        server.join(10)
        listener.close()
        if "wall" not in result:
            raise RuntimeError("flood: the login line never came; see " + work)
        return result

    # ---- 3: the first prompt of a board that never negotiates ------------------

    def first_prompt_rows(self):
        runs = 3 if self.quick else 7
        log("first prompt: a board that sends no telnet command, %d calls each of nrover and the "
            "floor caller" % runs)
        work = self.work("first-prompt")
        mine = [self.flood_once(work, 0, self.nrover_flood_status, negotiate=False)["wall"]
                for _ in range(runs)]
        floor = [self.flood_once(work, 0, self.floor_flood, negotiate=False)["wall"]
                 for _ in range(runs)]
        m, f = statistics.median(mine), statistics.median(floor)
        self.row("3", "First prompt of a board that never negotiates telnet, from its arrival to the "
                 "login line, median of %d calls" % runs,
                 "%.1f ms (max %.1f)" % (m * 1000, max(mine) * 1000), "<= 300 ms",
                 "floor caller: %.1f ms" % (f * 1000), max(mine) <= 0.3,
                 "%.1fx" % (m / f if f > 0 else float("inf")))

    # ---- 3: the flood end to end, against a plain reader of the same stream ----

    def end_to_end_flood_rows(self):
        total = (10 if self.quick else 50) * 1000 * 1000  # below the capture log's cap
        runs = 1 if self.quick else 3
        mb = total / 1e6
        log("flood: %d MB over telnet and over a pty, status screen, capture on; nrover and a "
            "plain reader (socat, cat), %d runs each" % (mb, runs))
        for kind in ("telnet", "pty"):
            work = self.work("e2e-flood-" + kind)
            once = self.flood_once if kind == "telnet" else self.pty_flood_once
            reader = self.socat_flood if kind == "telnet" else self.cat_flood
            mine, plain = [], []
            for _ in range(runs):  # alternating, so that both see the same machine
                mine.append(once(work, total, self.nrover_flood_status))
                plain.append(once(work, total, reader))
            m = statistics.median(r["wall"] for r in mine)
            c = statistics.median(r["wall"] for r in plain)
            target = 1 / 4 if kind == "telnet" else 0.9
            ratio = c / m
            self.row("3", "Whole binary, status screen, capture on, %.0f MB flood over %s, median of %d"
                     % (mb, "loopback telnet" if kind == "telnet" else "a pty", runs),
                     "%.3f s wall (%.0f MB/s), %.2f CPU s, peak %.1f MB resident"
                     % (m, mb / m, statistics.median(r["cpu"] for r in mine),
                        max(r["rss"] for r in mine)),
                     ">= %s of %s's rate" % ("1/4" if kind == "telnet" else "0.9",
                                              "socat" if kind == "telnet" else "cat"),
                     "%s: %.3f s wall (%.0f MB/s), %.2f CPU s"
                     % ("socat" if kind == "telnet" else "cat", c, mb / c,
                        statistics.median(r["cpu"] for r in plain)),
                     ratio >= target, "%.3f" % ratio)

    def nrover_flood_status(self, work, where):
        """nrover on its terminal in status mode; where is a port (telnet) or a tty."""
        telnet = isinstance(where, int)
        h.write_directory(work, [h.directory_record("Flood", "127.0.0.1:%d" % where if telnet
                                                    else "555-0199")])
        h.write_session(work, "flood.ses", ["Flood"])
        env = {"NROVER_COM1": "telnet" if telnet else where}
        with h.Program(self.nrover, work, ["flood.ses"], env=env, rusage_of=self.rusage_of) as p:
            if p.wait(300) is None:
                raise RuntimeError("flood: nrover did not finish; see " + work)
            return {"cpu": p.cpu(), "rss": p.peak_rss_kb() / 1024}

    def socat_flood(self, work, port):
        """socat reading the socket into /dev/null; the board closes after the flood."""
        status, rusage, _ = h.run_command(["socat", "-u", "TCP:127.0.0.1:%d" % port,
                                           "OPEN:/dev/null"], work, 300)
        if status != 0:
            raise RuntimeError("flood: socat failed; see " + work)
        return {"cpu": rusage.ru_utime + rusage.ru_stime}

    def cat_flood(self, work, path):
        """cat reading the pty into /dev/null; the hang-up after the flood ends it."""
        status, rusage, _ = h.run_command(["sh", "-c", 'exec cat "$0" > /dev/null', path],
                                          work, 300)
        if status is None:
            raise RuntimeError("flood: cat did not end; see " + work)
        return {"cpu": rusage.ru_utime + rusage.ru_stime}

    @staticmethod
    def pty_flood_once(work, total, caller):
        """A modem on a pty that answers the dial (or, for a caller that does not
        dial, starts at once) with total bytes of 80-character lines and then
        asks for the first name; the time is from its first byte to the login
        line. It then drops the carrier."""
        master, slave = os.openpty()
        tty.setraw(slave)
        path = os.ttyname(slave)
        dials = caller.__name__ != "cat_flood"
        result = {}

        seen = [b""]  # what the caller sent, from after the last text waited for

        def read_until(text, limit):
            deadline = time.monotonic() + limit
            while text not in seen[0] and time.monotonic() < deadline:
                ready, _, _ = select.select([master], [], [], 0.5)
                if ready:
                    seen[0] = (seen[0] + os.read(master, 65536))[-4096:]
            at = seen[0].find(text)
            if at < 0:
                return False
            seen[0] = seen[0][at + len(text):]
            return True

        def serve():
            if dials:
                if not read_until(b"ATDT", 60) or not read_until(b"\r", 10):
                    return
                os.write(master, b"\r\nCONNECT 2400\r\n")
            chunk = FLOOD_LINE * ((1 << 16) // len(FLOOD_LINE))
            started = time.monotonic()
            sent = 0
            while sent < total:
                piece = chunk[:total - sent]
                done = 0
                while done < len(piece):
                    done += os.write(master, piece[done:])
                sent += len(piece)
            if not dials:
                # cat answers nothing: its time runs until it has read it all,
                # and the hang-up then ends it.
                while waiting_on(slave) > 0:
                    time.sleep(0.0005)
                result["wall"] = time.monotonic() - started
                os.close(master)
                return
            os.write(master, b"\r\nWhat is your FIRST NAME? ")
            if read_until(("%s;%s\r" % (h.USER, h.PASSWORD)).encode(), 60):
                result["wall"] = time.monotonic() - started
            os.write(master, b"\r\nNO CARRIER\r\n")
            read_until(b"ATH0\r", 30)
            read_until(b"ATH0\r", 30)

        server = threading.Thread(target=serve, daemon=True)
        server.start()
        result.update(caller(work, path))
        server.join(60)
        os.close(slave)
        try:
            os.close(master)
        except OSError:
            pass
        if "wall" not in result:
            raise RuntimeError("flood: the login line never came over the pty; see " + work)
        return result

    # ---- 6: wake-ups while idle ---------------------------------------------------

    def wake_rows(self):
        seconds = 10 if self.quick else 60
        log("wake-ups: nrover headless, in the terminal view and with the clock shown, and expect, "
            "all idle %d s at once"
            % seconds)
        runs = at_once(("headless", "view", "clock", "expect"),
                       lambda key: self.wake_once(key, seconds))
        anchor = "expect: %.2f/s (its telnet: %.2f/s)" % (runs["expect"]["rate"],
                                                          runs["expect"]["child_rate"])
        self.row("6", "Wake-ups per second, waiting for a menu that never comes, headless, %d s"
                 % seconds, "%.2f/s" % runs["headless"]["rate"], "0/s", anchor,
                 runs["headless"]["rate"] < 0.05)
        self.row("6", "Wake-ups per second, the same in the terminal view, %d s" % seconds,
                 "%.2f/s" % runs["view"]["rate"], "0/s", anchor, runs["view"]["rate"] < 0.05)
        self.row("6", "Wake-ups per second, the same with the status screen's clock shown, %d s"
                 % seconds, "%.2f/s" % runs["clock"]["rate"], "1/s", anchor,
                 runs["clock"]["rate"] <= 1.05)
        self.notes.append("Wake-ups: the voluntary context switches of the process "
                          "(/proc/PID/status) over the wait, that is the times it blocked in poll() "
                          "and was woken; the four wait on boards of their own at the same time.")

    def wake_once(self, key, seconds):
        work = self.work("wake-" + key)
        conf = h.board_config("Idle", "127.0.0.1:1", never_show_menu="yes")
        with h.Boards(self.board, work, conf) as boards:
            address = boards.address["Idle"]
            h.write_directory(work, [h.directory_record("Idle", address)])
            h.write_session(work, "idle.ses", ["Idle"])
            if key in ("clock", "view"):
                with h.Program(self.nrover, work, ["idle.ses"], env={"NROVER_COM1": "telnet"}) as p:
                    if key == "view":
                        p.type("+")  # the terminal view, taken at the first pass
                    return self.count_wakes(boards, work, p.pid, seconds)
            if key == "headless":
                argv = [self.nrover, "idle.ses"]
                env = dict(os.environ, NROVER_COM1="telnet")
            else:
                host, port = address.split(":")
                argv = ["expect", "-c", 'spawn telnet %s %s; expect "FIRST NAME? "; '
                        'send "%s;%s\\r"; set timeout -1; expect "MAIN MENU"'
                        % (host, port, h.USER, h.PASSWORD)]
                env = None
            with headless(argv, work, key, env) as proc:
                return self.count_wakes(boards, work, proc.pid, seconds)

    @staticmethod
    def count_wakes(boards, work, pid, seconds):
        if not boards.wait_for("Idle", "> " + h.USER, 60):
            raise RuntimeError("wake-ups: no login on the board; see " + work)
        time.sleep(0.5)  # the login line's echo and the wait's first passes
        kids = h.children(pid)
        before = h.switches(pid), sum(h.switches(k) for k in kids)
        time.sleep(seconds)
        after = h.switches(pid), sum(h.switches(k) for k in kids)
        return {"rate": (after[0] - before[0]) / seconds,
                "child_rate": (after[1] - before[1]) / seconds}

    # ---- 8: wake-ups while a transfer runs -------------------------------------

    def transfer_wake_rows(self):
        seconds = 10
        log("wake-ups: nrover waiting %d s for a trickling download, headless and with the clock "
            "shown, at once" % seconds)
        runs = at_once(("headless", "clock"), lambda key: self.transfer_wake_once(key, seconds))
        for key, label, extra in (("headless", "headless", 0), ("clock", "with the clock shown", 1)):
            r = runs[key]
            self.row("8", "Wake-ups per second while a download trickles in (%d bytes/s), %s, %d s"
                     % (self.trickle_rate, label, seconds), "%.2f/s" % r["rate"],
                     "<= rz's + %d/s" % extra, "rz: %.2f/s" % r["child_rate"],
                     r["rate"] <= r["child_rate"] + extra + 0.5)
        self.notes.append("Transfer wake-ups: voluntary context switches of nrover and of rz over "
                          "10 s of one download that the board trickles out; nrover wakes for the "
                          "bytes it relays between the line and rz, and for the clock when shown.")

    trickle_rate = 10

    def transfer_wake_once(self, key, seconds):
        work = self.work("transfer-wake-" + key)
        content = "x" * (self.trickle_rate * (seconds + 20))
        conf = h.board_config("Slow", "127.0.0.1:1", send_rate=self.trickle_rate,
                              file="SLOW.TXT | " + content)
        with h.Boards(self.board, work, conf) as boards:
            record = h.directory_record("Slow", boards.address["Slow"]).split(h.CRLF)
            record[4] = '"slow.txt"'  # the first name of the download batch
            h.write_directory(work, [h.CRLF.join(record)])
            h.write_session(work, "slow.ses", ["Slow"])
            env = {"NROVER_COM1": "telnet"}
            if key == "clock":
                with h.Program(self.nrover, work, ["slow.ses"], env=env) as p:
                    return self.count_transfer_wakes(work, p.pid, seconds)
            with headless([self.nrover, "slow.ses"], work, key, dict(os.environ, **env)) as proc:
                return self.count_transfer_wakes(work, proc.pid, seconds)

    @staticmethod
    def count_transfer_wakes(work, pid, seconds):
        deadline = time.monotonic() + 60
        kids = []
        while not kids and time.monotonic() < deadline:
            time.sleep(0.1)
            kids = h.children(pid)
        if not kids:
            raise RuntimeError("transfer wake-ups: no transfer command ran; see " + work)
        time.sleep(1)  # the transfer under way
        rz = kids + [g for k in kids for g in h.children(k)]
        before = h.switches(pid), [h.switches(k) for k in rz]
        time.sleep(seconds)
        after = h.switches(pid), [h.switches(k) for k in rz]
        return {"rate": (after[0] - before[0]) / seconds,
                "child_rate": max(a - b for a, b in zip(after[1], before[1])) / seconds}

    # ---- 7: a session of many boards at real speed ------------------------------

    def many_boards_rows(self):
        many = 10 if self.quick else 50
        log("wall time: a session of %d boards over telnet at real speed" % many)
        work = self.work("many-real")
        names = ["Board%02d" % i for i in range(1, many + 1)]
        conf = "".join(h.board_config(name, "127.0.0.1:1", bulletin=BULLETIN) for name in names)
        with h.Boards(self.board, work, conf) as boards:
            h.write_directory(work, [h.directory_record(n, boards.address[n], bulletins="1")
                                     for n in names])
            h.write_session(work, "many.ses", names)
            with h.Program(self.nrover, work, ["many.ses"], env={"NROVER_COM1": "telnet"}) as p:
                if p.wait(1200) is None or os.waitstatus_to_exitcode(p.status) != 0:
                    raise RuntimeError("many boards: the session did not complete; see " + work)
                wall = p.ended - p.started
                cpu = p.cpu()
            done = sum(1 for n in names if "g;y" in boards.transcript(n))
            if done != many:
                raise RuntimeError("many boards: %d of %d boards walked; see %s" % (done, many, work))
            # expect driving the same boards, one after the other, the same walk.
            started, expect_cpu = time.monotonic(), 0.0
            for n in names:
                host, port = boards.address[n].split(":")
                status, rusage, _ = h.run_command(["expect", self.walk_exp, host, port, h.USER,
                                                   h.PASSWORD, "1"], work, 120)
                if status != 0:
                    raise RuntimeError("many boards: expect failed on %s; see %s" % (n, work))
                expect_cpu += rusage.ru_utime + rusage.ru_stime
            expect_wall = time.monotonic() - started
        self.row("7", "Wall and CPU per board, session of %d boards over telnet (login, one bulletin, "
                 "menus, log-off), real speed" % many,
                 "%.2f s wall, %.1f ms CPU per board (%.1f s in all)"
                 % (wall / many, cpu / many * 1000, wall),
                 "<= 1.5 s per board",
                 "expect+telnet: %.2f s wall, %.1f ms CPU per board"
                 % (expect_wall / many, expect_cpu / many * 1000), wall / many <= 1.5,
                 "wall %.2f, CPU %.2f of expect" % (wall / expect_wall, cpu / expect_cpu))

    def lines_rows(self):
        log("wall time: a session of 6 boards over telnet on one line, then on three")
        names = ["Board%02d" % i for i in range(1, 7)]
        conf = "".join(h.board_config(name, "127.0.0.1:1", bulletin=BULLETIN, login_pause_ms=1500)
                       for name in names)
        walls = {}
        for lines in (1, 3):
            work = self.work("lines-%d" % lines)
            with h.Boards(self.board, work, conf) as boards:
                h.write_directory(work, [h.directory_record(n, boards.address[n], bulletins="1")
                                         for n in names])
                h.write_session(work, "six.ses", names)
                argv = ["--lines", str(lines), "six.ses"]
                with h.Program(self.nrover, work, argv, env={"NROVER_COM1": "telnet"}) as p:
                    if p.wait(600) is None or os.waitstatus_to_exitcode(p.status) != 0:
                        raise RuntimeError("lines: the session did not complete; see " + work)
                    walls[lines] = p.ended - p.started
                done = sum(1 for n in names if "g;y" in boards.transcript(n))
                if done != len(names):
                    raise RuntimeError("lines: %d of 6 boards walked; see %s" % (done, work))
        ratio = walls[3] / walls[1]
        self.row("7", "Wall time of a session of 6 boards over telnet on 3 lines (each board "
                 "pauses 1.5 s before its first prompt), real speed",
                 "%.1f s on 3 lines" % walls[3], "<= 0.5 of one line",
                 "the same session on 1 line: %.1f s" % walls[1], ratio <= 0.5,
                 "%.2f of one line" % ratio)

    # ---- 5: start-up and memory ----------------------------------------------

    def startup_rows(self):
        runs = 5 if self.quick else 20
        log("start-up: %d starts to the first status screen, and clear(1) as many times" % runs)
        work = self.work("start")
        h.write_directory(work, [h.directory_record("Nowhere", "127.0.0.1:9")])
        h.write_session(work, "start.ses", ["Nowhere"])
        marks = ["Session In Progress", "skip to next BBS"]
        times = []
        for _ in range(runs):
            with h.Program(self.nrover, work, ["start.ses"], env={"NROVER_COM1": "telnet"},
                           watch=marks) as p:
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and any(p.first_seen(m) is None for m in marks):
                    time.sleep(0.001)
                seen = [p.first_seen(m) for m in marks]
                if None in seen:
                    raise RuntimeError("start-up: no status screen within 10 s; see " + work)
                times.append(max(seen) - p.started)
        clear = shutil.which("clear")
        anchor = []
        for _ in range(runs):
            with h.Program(clear, work, [], watch=["\x1b[2J"]) as p:
                p.wait(10)
                if p.first_seen("\x1b[2J") is not None:
                    anchor.append(p.first_seen("\x1b[2J") - p.started)
        median = statistics.median(times) * 1000
        self.row("5", "Start-up to the first status screen on a terminal, median of %d" % runs,
                 "%.1f ms (max %.1f)" % (median, max(times) * 1000), "< 20 ms",
                 "clear(1): %.1f ms" % (statistics.median(anchor) * 1000), median < 20,
                 "%.1fx clear" % (median / (statistics.median(anchor) * 1000)))

    def memory_rows(self):
        many = 10 if self.quick else 50
        log("memory: sessions of 1 board, and of 1 and %d boards under faketime x20" % many)
        preload = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
        if not preload:
            raise RuntimeError("libfaketime is not installed")
        faked = {"LD_PRELOAD": preload[0], "FAKETIME": "+0 x20"}
        peaks = {}
        for count, fast in ((1, False), (1, True), (many, True)):
            work = self.work("memory-%d-%s" % (count, "fast" if fast else "real"))
            names = ["Board%02d" % i for i in range(1, count + 1)]
            conf = "".join(h.board_config(name, "127.0.0.1:1", bulletin=BULLETIN) for name in names)
            with h.Boards(self.board, work, conf) as boards:
                h.write_directory(work, [h.directory_record(n, boards.address[n], bulletins="1")
                                         for n in names])
                h.write_session(work, "many.ses", names)
                env = dict(faked if fast else {}, NROVER_COM1="telnet")
                with h.Program(self.nrover, work, ["many.ses"], env=env,
                               rusage_of=self.rusage_of) as p:
                    if p.wait(900) is None or os.waitstatus_to_exitcode(p.status) != 0:
                        raise RuntimeError("memory: the session did not complete; see " + work)
                    peaks[(count, fast)] = p.peak_rss_kb() / 1024
                done = sum(1 for n in names if "g;y" in boards.transcript(n))
                if done != count:
                    raise RuntimeError("memory: %d of %d boards walked; see %s" % (done, count, work))
        one, all_, real = peaks[(1, True)], peaks[(many, True)], peaks[(1, False)]
        flat = all_ <= one * 1.05 + 0.25
        self.row("5", "Peak resident memory, session of %d boards" % many,
                 "%.1f MB" % all_, "< 16 MB, flat in boards",
                 "1-board session: %.1f MB (%.1f MB without faketime)" % (one, real),
                 all_ < 16 and flat, "%.2fx one board" % (all_ / one))
        self.notes.append("Memory: the peak resident size from getrusage() of the program itself "
                          "(forked from a small launcher, so that the Python driver's size does not "
                          "count). The many-board session runs under libfaketime (x20) so that the "
                          "boards' line drops after %d calls do not take a minute; libfaketime is in both "
                          "faked figures, and the 1-board session is also run at real speed without it."
                          % many)

    # ---- 5: cost flat in the directory's size ------------------------------

    def directory_size_rows(self):
        """Per-board CPU of a session in an empty working directory and in one
        holding 5,000 other files (ten log generations of 500 boards): every
        existence test of a call looks names up without regard to case."""
        boards_per_session = 5 if self.quick else 20
        log("directory size: %d boards with 0 and with 5000 files beside them" % boards_per_session)
        preload = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
        if not preload:
            raise RuntimeError("libfaketime is not installed")
        faked = {"LD_PRELOAD": preload[0], "FAKETIME": "+0 x20", "NROVER_COM1": "telnet"}
        per_board = {}
        for extra in (0, 5000):
            runs = []
            for attempt in range(3):
                work = self.work("dirsize-%d-%d" % (extra, attempt))
                for i in range(extra):
                    open(os.path.join(work, "OTHER%03d.%d" % (i // 10, i % 10)), "w").close()
                names = ["Size%02d" % i for i in range(1, boards_per_session + 1)]
                conf = "".join(h.board_config(n, "127.0.0.1:1") for n in names)
                with h.Boards(self.board, work, conf) as boards:
                    h.write_directory(work, [h.directory_record(n, boards.address[n]) for n in names])
                    h.write_session(work, "size.ses", names)
                    with h.Program(self.nrover, work, ["size.ses"], env=faked,
                                   rusage_of=self.rusage_of) as p:
                        if p.wait(900) is None or os.waitstatus_to_exitcode(p.status) != 0:
                            raise RuntimeError("directory size: the session did not complete; see "
                                               + work)
                        runs.append(p.cpu() / boards_per_session)
            per_board[extra] = statistics.median(runs)
        empty, full = per_board[0], per_board[5000]
        self.row("5", "Per-board CPU with 0 and 5,000 files in the working directory, %d boards"
                 % boards_per_session, "%.1f ms with 5,000 files (%.2fx)" % (full * 1000, full / empty),
                 "<= 1.2x the empty directory", "empty directory: %.1f ms" % (empty * 1000),
                 full <= empty * 1.2, "%.2fx" % (full / empty))
        self.notes.append("Directory size: the CPU time of whole sessions (getrusage() of the "
                          "program) divided by the boards called, the median of three sessions, "
                          "under libfaketime (x20) so that the hang-up pauses do not take minutes.")

    # ---- the table -----------------------------------------------------------

    def table(self):
        head = ("#", "Measurement", "Figure", "Anchor (same run)", "Ratio", "Target", "Met")
        lines = ["| " + " | ".join(head) + " |", "|" + "|".join("---" for _ in head) + "|"]
        for r in self.rows:
            lines.append("| " + " | ".join(r) + " |")
        return "\n".join(lines)


def waiting_on(fd):
    """Bytes waiting to be read on a tty."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def same_walk(a, b):
    def units(text):
        out = []
        for line in text.splitlines():
            if line.startswith(">") and not (out and out[-1] == line and h.USER in line):
                out.append(line)
        return out
    return units(a) == units(b)


def percentile(values, p):
    return h.percentile(values, p)


def ms(us):
    return "%.3f ms" % (us / 1000.0)


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return ("%s, %d cores, Linux %s, %s; load average at the start %.2f"
            % (cpu, os.cpu_count(), platform.release(), compiler[0] if compiler else "c++",
               os.getloadavg()[0]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--out", help="also write the table and notes to this file")
    parser.add_argument("--quick", action="store_true", help="shorter runs, for trying the bench out")
    parser.add_argument("--only", help="a comma-separated choice of: idle, reaction, micro, flood, "
                        "startup, memory, wake, many, lines, transfer")
    args = parser.parse_args()
    for tool in ("expect", "telnet", "sz", "rz", "clear"):
        if shutil.which(tool) is None:
            sys.exit("bench: %s is missing; make bench installs it (run as root)" % tool)
    bench = Bench(args)
    where = machine()
    started = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    keep = False
    parts = {
        "idle": [bench.idle_rows],
        "reaction": [lambda: bench.login_rows("one"), lambda: bench.login_rows("two"),
                     lambda: bench.walk_rows("one"), lambda: bench.walk_rows("two")],
        "micro": [bench.micro_rows],
        "flood": [bench.flood_rows, bench.end_to_end_flood_rows, bench.first_prompt_rows],
        "startup": [bench.startup_rows],
        "memory": [bench.memory_rows],
        "wake": [bench.wake_rows],
        "many": [bench.many_boards_rows],
        "lines": [bench.lines_rows],
        "transfer": [bench.transfer_wake_rows],
        "directory": [bench.directory_size_rows],
    }
    chosen = args.only.split(",") if args.only else list(parts)
    try:
        for name in chosen:
            for part in parts[name]:
                part()
    except Exception:
        keep = True
        log("failed; the scratch files are kept in " + bench.scratch)
        raise
    finally:
        if not keep:
            shutil.rmtree(bench.scratch, ignore_errors=True)
    order = {"1": 0, "2": 1, "3": 2, "4": 3, "5": 4, "6": 5, "7": 6, "8": 7}
    bench.rows.sort(key=lambda r: order[r[0]])
    text = "%s\n\nMachine: %s. Run %s%s.\n" % (bench.table(), where, started,
                                                 " (--quick)" if args.quick else "")
    text += "".join("\n- " + n for n in bench.notes) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
