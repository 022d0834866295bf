"""Process-level pieces of the benchmark: scratch directories laid out as a
user keeps them, the program run on a terminal of its own (a pty of 25x80),
the simulated boards of nrover-board, and the board's time stamps.

Everything here measures from the outside: CPU time and peak memory come from
wait4() of the child, times of the exchange from the board's stamps."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import threading
import time

CRLF = "\r\n"
USER = "JOHN DOE"
PASSWORD = "SECRET"


# ---- the user's files ------------------------------------------------------

def write_settings(work, report="REPORT.TXT"):
    values = ['"%s"' % USER, "555-0000", "071565", "N", "1", "rz -b", "sz -b", "ATZ", "ATDT",
              "", "", report, "1", "N", "N", "mail"]
    with open(os.path.join(work, "nrover.cfg"), "w", newline="") as f:
        f.write(CRLF.join(values) + CRLF)
    os.makedirs(os.path.join(work, "mail"), exist_ok=True)


def directory_record(name, phone, bulletins="", read_arguments="N", packet_id=None):
    """The 25 lines of one bbsinfo.nr record: a board with bulletins to read and
    nothing else to do but walk its menus."""
    q = lambda *fields: ",".join('"%s"' % f for f in fields)
    lines = [q(name, phone, "2400", PASSWORD), q(bulletins), q(read_arguments, ""), q("N", "")]
    lines += [q("")] * 10
    lines += [q("", "", "")] * 10
    lines.append(q("B", "F", "M", "Q", "1", packet_id or name.upper()[:8]))
    return CRLF.join(lines) + CRLF


def write_directory(work, records):
    with open(os.path.join(work, "bbsinfo.nr"), "w", newline="") as f:
        f.write("".join(records))


def write_session(work, name, boards):
    with open(os.path.join(work, name), "w", newline="") as f:
        f.write("".join(b + CRLF for b in boards))


def board_config(name, phone, **keys):
    """One board of nrover-board's config: a well-behaved board plus keys."""
    lines = ["name = " + name, "phone = " + phone, "user = " + USER, "password = " + PASSWORD]
    for key, value in keys.items():
        for v in value if isinstance(value, list) else [value]:
            lines.append("%s = %s" % (key, v))
    return "\n".join(lines) + "\n"


# ---- the simulated boards ---------------------------------------------------

class Boards:
    """nrover-board serving a config, over telnet on ports the system picks or
    behind a modem on a pty."""

    def __init__(self, binary, work, config_text, pty=False, stamps=False, wrapper=()):
        self.work = work
        self.calls = os.path.join(work, "calls")
        conf = os.path.join(work, "boards.conf")
        with open(conf, "w") as f:
            f.write(config_text)
        args = list(wrapper) + [binary]
        args += ["--pty"] if pty else ["--telnet", "0"]
        args += ["--calls", self.calls]
        self.stamp_file = os.path.join(work, "stamps.txt") if stamps else None
        if stamps:
            args += ["--stamps", self.stamp_file]
        args.append(conf)
        self.log = open(os.path.join(work, "board.log"), "w")
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log, text=True)
        count = 1 if pty else config_text.count("name = ")
        self.lines = [self.proc.stdout.readline().strip() for _ in range(count)]
        if not all(self.lines):
            raise RuntimeError("nrover-board did not start; see " + self.log.name)
        self.slave = self.lines[0] if pty else None
        self.address = {} if pty else dict(line.split() for line in self.lines)

    def transcript(self, board, call=1):
        path = os.path.join(self.calls, "%s-%d.transcript" % (board, call))
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for(self, board, text, timeout, call=1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.transcript(board, call):
                return True
            time.sleep(0.01)
        return False

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def stamps(self):
        return read_stamps(self.stamp_file)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def read_stamps(path):
    """(microseconds, board, call, 'in' or 'out', bytes shown) per exchange."""
    out = []
    with open(path, errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t", 4)
            if len(parts) == 5:
                out.append((int(parts[0]), parts[1], int(parts[2]), parts[3], parts[4]))
    return out


MENU_PROMPT = re.compile(r"(MAIN|MESSAGE|FILE) MENU \[[^\]]*\]: $")


def round_trips(stamps):
    """Each answer of the caller that came after the board had said something,
    as (kind, microseconds from the end of the board's output to the answer).
    kind is 'login' for the first-name prompt, 'menu' for a menu prompt, else
    'prompt'. Typing that went ahead of the board's output is no reaction and
    is left out."""
    trips = []
    last_out = {}
    for us, board, call, what, shown in stamps:
        key = (board, call)
        if what == "out":
            last_out[key] = (us, shown)
            continue
        if key not in last_out:
            continue
        out_us, prompt = last_out.pop(key)
        if prompt.endswith("FIRST NAME? "):
            kind = "login"
        elif MENU_PROMPT.search(prompt):
            kind = "menu"
        else:
            kind = "prompt"
        trips.append((kind, us - out_us))
    return trips


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(p / 100.0 * len(ordered) + 0.5)) - 1))
    return ordered[rank]


# ---- the program on a terminal ----------------------------------------------

class Program:
    """The program started in a scratch directory on a pty of 25x80 as its
    terminal. A thread reads the terminal all the time, as a terminal emulator
    would, and notes when given texts first appeared in its output."""

    def __init__(self, binary, work, args, env=None, watch=(), wrapper=(), rusage_of=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
                    "LANG": "C.UTF-8", "HOME": work}
        full_env.update(env or {})
        self.watch = {w.encode(): None for w in watch}
        self.output_bytes = 0
        self.tail = b""
        stderr = os.open(os.path.join(work, "nrover.err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        # Peak memory counts the forking parent's up to the exec: taken from a
        # small launcher's report instead of this process's wait4().
        self.report = os.path.join(work, "rusage.txt") if rusage_of else None
        launcher = [rusage_of, self.report] if rusage_of else []
        argv = launcher + list(wrapper) + [binary] + list(args)
        self.started = time.monotonic()
        pid = os.fork()
        if pid == 0:  # the child: only async-signal-safe work until exec
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                os.dup2(slave, 0)
                os.dup2(slave, 1)
                os.dup2(stderr, 2)
                os.chdir(work)
                os.execvpe(argv[0], argv, full_env)
            finally:
                os._exit(127)
        os.close(slave)
        os.close(stderr)
        self.pid = pid
        self.status = None
        self.rusage = None
        self.ended = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        seen = b""
        while True:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.5)
                if not ready:
                    if self.status is not None:
                        return
                    continue
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            self.output_bytes += len(data)
            self.tail = (self.tail + data)[-4096:]
            if any(t is None for t in self.watch.values()):
                seen = (seen + data)[-65536:]
                for text, at in self.watch.items():
                    if at is None and text in seen:
                        self.watch[text] = now

    def first_seen(self, text):
        return self.watch.get(text.encode())

    def type(self, keys):
        os.write(self.master, keys.encode("latin-1"))

    def signal(self, sig):
        if self.status is None:
            os.killpg(self.pid, sig)  # the child leads its own session

    def wait(self, timeout=None):
        """The exit status (None on timeout); CPU and memory are then in rusage."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while self.status is None:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage, self.ended = status, rusage, time.monotonic()
                break
            if deadline is not None and time.monotonic() > deadline:
                return None
            time.sleep(0.005)
        self.reader.join(2)
        return self.status

    def kill(self):
        self.signal(signal.SIGKILL)
        return self.wait()

    def close(self):
        if self.status is None:
            self.kill()
        try:
            os.close(self.master)
        except OSError:
            pass

    def cpu(self):
        return self.rusage.ru_utime + self.rusage.ru_stime

    def peak_rss_kb(self):
        """The program's own peak, from the launcher's report (rusage_of)."""
        with open(self.report) as f:
            return int(f.read().split()[0])

    def cpu_so_far(self):
        """CPU seconds used up to now, read while the program runs (the
        scheduler's own count, to the nanosecond)."""
        with open("/proc/%d/sched" % self.pid) as f:
            for line in f:
                if line.startswith("se.sum_exec_runtime"):
                    return float(line.split(":")[1]) / 1000.0
        raise RuntimeError("no se.sum_exec_runtime in /proc/%d/sched" % self.pid)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def switches(pid):
    """The voluntary context switches of a process so far: each time it blocked
    and was woken again."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise RuntimeError("no voluntary_ctxt_switches in /proc/%d/status" % pid)


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def run_command(argv, work, timeout):
    """Runs a command without a terminal; returns (status, rusage, wall seconds)."""
    started = time.monotonic()
    with open(os.path.join(work, os.path.basename(argv[0]) + ".log"), "w") as log:
        proc = subprocess.Popen(argv, cwd=work, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL)
        deadline = started + timeout
        while True:
            pid, status, rusage = os.wait4(proc.pid, os.WNOHANG)
            if pid == proc.pid:
                proc.returncode = os.waitstatus_to_exitcode(status)
                return proc.returncode, rusage, time.monotonic() - started
            if time.monotonic() > deadline:
                proc.kill()
                pid, status, rusage = os.wait4(proc.pid, 0)
                proc.returncode = os.waitstatus_to_exitcode(status)
                return None, rusage, time.monotonic() - started
            time.sleep(0.005)
