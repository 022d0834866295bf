#!/usr/bin/env python3
"""Checks a tmux pane capture (capture-pane -p -e -N) against expectations.

Usage: screen_check.py CAPTURE < EXPECTATIONS

The capture gives each cell's glyph and colours. The expectations, one a line
(rows and columns count from 1, as on the program's screen):

  frame status          rows 2-24 are the status screen's frame ...
  frame report          ... or rows 4-12 the final report box ...
  blank R1-R2           ... or blank rows,
  row R: TEXT           ... or row R is TEXT (filled with spaces to 80);
  at R C: TEXT          TEXT written over those rows at row R, column C;
  match R C: REGEX      the text from row R, column C matches REGEX; what it
                        matched counts as written there;
  rowmatch R: REGEX     row R, trailing spaces cut, matches REGEX in full;
  anyrow R1-R2: REGEX   some row of R1-R2, trailing spaces cut, matches;
  colour R C[-C2]: FG on BG
                        the cells' colours, with the screen's colour names;
  never COLOUR          no cell shows COLOUR, in front or behind.

Every row given by frame, blank or row is then compared in full, so a value
in the wrong place or a stray character is caught. Exit status 1 and a
report on standard error when anything differs.
"""
import re
import sys

STATUS_FRAME = [
    ' ┌────────────────────────────────────────────────────────────────────────────┐',  # 2
    ' │                     Nightrover! 1.4 Session In Progress                    │',  # 3
    ' └────────────────────────────────────────────────────────────────────────────┘',  # 4
    ' ┌───────────────────────────────────────────────┬────────────────────────────┐',  # 5
    ' │Current Status                                 │      BBS           Status  │',  # 6
    ' │Session  :                                     │                            │',  # 7
    ' │BBS      :                                     │                            │',  # 8
    ' │Function :                                     │                            │',  # 9
    ' │Date     :                                     │                            │',  # 10
    ' │Time     :                                     │                            │',  # 11
    ' ├───────────────────────────────────────────────┤                            │',  # 12
    ' │General Status                                 │                            │',  # 13
    ' │Start time       :                             │                            │',  # 14
    ' │Files Downloaded :       Kill .REP files :     │                            │',  # 15
    ' │Files Uploaded   :       Redial Limit    :     │                            │',  # 16
    ' │Messages sent    :       SesRep :              │                            │',  # 17
    ' │New Logs Created :       Numbers to Call :     │                            │',  # 18
    ' ├───────────────────────────────────────────────┴────────────────────────────┤',  # 19
    ' │Current Activity :                                                          │',  # 20
    ' │                                                                            │',  # 21
    ' ├────────────────────────────────────────────────────────────────────────────┤',  # 22
    ' │[esc]-abort session     [+]-toggle mode full screen     [-] skip to next BBS│',  # 23
    ' └────────────────────────────────────────────────────────────────────────────┘',  # 24
]

REPORT_EMPTY = ' │                                                                            │'
REPORT_BOX = [
    '                                 ┌─────────────┐',  # 4
    ' ┌───────────────────────────────┤ Nightrover! ├──────────────────────────────┐',  # 5
    ' │                               └─────────────┘                              │',  # 6
    REPORT_EMPTY,  # 7
    ' │                                Session Report                              │',  # 8
    REPORT_EMPTY,  # 9
    REPORT_EMPTY,  # 10
    REPORT_EMPTY,  # 11
    ' └────────────────────────────────────────────────────────────────────────────┘',  # 12
]

# The screen's colour numbers as the terminal's 16 colours (PC 1 is blue,
# the terminal's 1 red).
PC_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]
NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "lightgrey",
         "darkgrey", "lightblue", "lightgreen", "lightcyan", "lightred",
         "lightmagenta", "yellow", "white"]
COLOUR = {name: PC_TO_TERMINAL[i] for i, name in enumerate(NAMES)}


def parse_capture(data):
    """Rows of (glyph, fg, bg) cells; colours are terminal numbers, None = default."""
    rows, row = [], []
    fg = bg = None
    i = 0
    while i < len(data):
        ch = data[i]
        if ch == "\x1b":
            m = re.match(r"\x1b\[([0-9;:]*)m", data[i:])
            if not m:
                raise SystemExit("unexpected escape in capture: %r" % data[i:i + 12])
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            k = 0
            while k < len(codes):
                c = codes[k]
                if c == 0:
                    fg = bg = None
                elif 30 <= c <= 37:
                    fg = c - 30
                elif 90 <= c <= 97:
                    fg = c - 90 + 8
                elif c == 39:
                    fg = None
                elif 40 <= c <= 47:
                    bg = c - 40
                elif 100 <= c <= 107:
                    bg = c - 100 + 8
                elif c == 49:
                    bg = None
                elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                    if c == 38:
                        fg = codes[k + 2]
                    else:
                        bg = codes[k + 2]
                    k += 2
                k += 1
            i += m.end()
            continue
        if ch == "\n":
            rows.append(row)
            row = []
        else:
            row.append((ch, fg, bg))
        i += 1
    if row:
        rows.append(row)
    rows = rows[:25] + [[] for _ in range(25 - len(rows))]
    return [r[:80] + [(" ", None, None)] * (80 - len(r)) for r in rows]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cells = parse_capture(f.read())
    text = ["".join(c[0] for c in row) for row in cells]
    expected = {}
    errors = []

    def place(r, c, s):
        line = expected.get(r)
        if line is None:
            return
        expected[r] = (line[:c - 1] + s + line[c - 1 + len(s):])[:80]

    for raw in sys.stdin.read().splitlines():
        if not raw.strip() or raw.lstrip().startswith("#"):
            continue
        head, _, arg = raw.partition(": ")
        words = head.split()
        kind = words[0]
        if kind == "frame":
            base, first = (STATUS_FRAME, 2) if words[1] == "status" else (REPORT_BOX, 4)
            for k, line in enumerate(base):
                expected[first + k] = line.ljust(80)
        elif kind == "blank":
            a, b = (int(x) for x in words[1].split("-"))
            for r in range(a, b + 1):
                expected[r] = " " * 80
        elif kind == "row":
            expected[int(words[1].rstrip(":"))] = arg.ljust(80)[:80]
        elif kind == "at":
            place(int(words[1]), int(words[2]), arg)
        elif kind == "match":
            r, c = int(words[1]), int(words[2])
            m = re.match(arg, text[r - 1][c - 1:])
            if not m:
                errors.append("row %d col %d: %r does not match /%s/" % (r, c, text[r - 1][c - 1:], arg))
            else:
                place(r, c, m.group(0))
        elif kind == "rowmatch":
            r = int(words[1].rstrip(":"))
            if not re.fullmatch(arg, text[r - 1].rstrip()):
                errors.append("row %d: %r does not match /%s/" % (r, text[r - 1].rstrip(), arg))
        elif kind == "anyrow":
            a, b = (int(x) for x in words[1].rstrip(":").split("-"))
            if not any(re.fullmatch(arg, text[r - 1].rstrip()) for r in range(a, b + 1)):
                errors.append("no row of %d-%d matches /%s/" % (a, b, arg))
        elif kind == "colour":
            r = int(words[1])
            span = words[2]
            c1, _, c2 = span.partition("-")
            c1, c2 = int(c1), int(c2 or c1)
            fg_name, _, bg_name = arg.partition(" on ")
            want = (COLOUR[fg_name], COLOUR[bg_name])
            for c in range(c1, c2 + 1):
                got = cells[r - 1][c - 1][1:]
                if got != want:
                    errors.append("row %d col %d (%r): colours %s, not %s on %s"
                                  % (r, c, cells[r - 1][c - 1][0], got, fg_name, bg_name))
                    break
        elif kind == "never":
            bad = COLOUR[words[1]]
            hits = [(r, c) for r, row in enumerate(cells, 1)
                    for c, cell in enumerate(row, 1) if bad in cell[1:]]
            if hits:
                errors.append("%d cells show %s, the first at row %d col %d"
                              % (len(hits), words[1], *hits[0]))
        else:
            raise SystemExit("unknown expectation: " + raw)

    for r in sorted(expected):
        if text[r - 1] != expected[r]:
            errors.append("row %d:\n  got      %r\n  expected %r" % (r, text[r - 1], expected[r]))
    for e in errors:
        print(e, file=sys.stderr)
    sys.exit(1 if errors else 0)


main()
