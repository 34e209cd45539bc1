#!/usr/bin/env python3
"""Measures how long Windows programs take under Wine from their start until their window is
shown and settled, on the display in $DISPLAY and in the Wine prefix in $WINEPREFIX.

Each run starts the program with `wine` in its folder and takes two times from the moment
before the start:
  shown    xdotool finds a mapped (viewable) window of the given title;
  settled  the program's process has used no processor time for QUIET seconds after the window
           was shown: the time of its last work after the window appeared (the catalogue
           loaded, the tree filled and painted).
The program is then asked to close (taskkill without /f: a WM_CLOSE) and waited for.

Usage: measure.py RUNS FOLDER NAME:TITLE[:ARGUMENT...] NAME:TITLE[:ARGUMENT...]
  The first program is the reference, the second the one measured against it. Both run once
  to warm Wine up, then alternately RUNS times each. Prints one line per run, then the medians
  and the ratio of the settled times; exits 1 when that ratio is over 1.5."""
import os
import statistics
import subprocess
import sys
import time

QUIET = 0.5
POLL = 0.01
TIMEOUT = 120
GOAL = 1.5


def window_of(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[0] if ids else None


def processor_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def close(program, exe):
    """Asks the program to close as the window's close button does, and answers "Ja" when it
    asks "Programm verlassen?" (the focused button)."""
    subprocess.run(["wine", "taskkill", "/im", os.path.basename(exe)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    while program.poll() is None:
        if time.monotonic() > deadline:
            program.kill()
            program.wait()
            raise RuntimeError(f"{exe} did not end when asked to close")
        question = window_of("Bestätigung")
        if question:
            subprocess.run(["xdotool", "windowactivate", "--sync", question, "key", "Return"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.1)


def run_once(folder, exe, title, arguments):
    start = time.monotonic()
    program = subprocess.Popen(["wine", exe, *arguments], cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    while window is None:
        if time.monotonic() - start > TIMEOUT:
            program.kill()
            raise RuntimeError(f"no window '{title}' within {TIMEOUT} s")
        if program.poll() is not None:
            raise RuntimeError(f"{exe} ended with {program.returncode} before its window showed")
        window = window_of(title)
        if window is None:
            time.sleep(POLL)
    shown = time.monotonic() - start
    pid_text = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True,
                              text=True).stdout.strip()
    pid = int(pid_text) if pid_text.isdigit() else program.pid
    ticks = processor_ticks(pid)
    last_work = time.monotonic()
    while time.monotonic() - last_work < QUIET:
        time.sleep(POLL)
        now_ticks = processor_ticks(pid)
        if now_ticks != ticks:
            ticks = now_ticks
            last_work = time.monotonic()
    settled = max(shown, last_work - start)
    close(program, exe)
    # Until the window is gone, a later run could find it.
    while window_of(title) is not None:
        time.sleep(POLL)
    return shown, settled


def parse(program):
    name, title, *arguments = program.split(":")
    return name, title, arguments


def main():
    runs, folder = int(sys.argv[1]), sys.argv[2]
    programs = [parse(program) for program in sys.argv[3:5]]
    times = {name: [] for name, _, _ in programs}
    for name, title, arguments in programs:
        run_once(folder, name, title, arguments)
    for run in range(1, runs + 1):
        for name, title, arguments in programs:
            shown, settled = run_once(folder, name, title, arguments)
            times[name].append((shown, settled))
            print(f"run {run}  {name:16} shown {shown * 1000:7.0f} ms   settled "
                  f"{settled * 1000:7.0f} ms", flush=True)
    medians = {}
    for name, _, _ in programs:
        shown = statistics.median(t[0] for t in times[name])
        settled = statistics.median(t[1] for t in times[name])
        medians[name] = settled
        print(f"median {name:16} shown {shown * 1000:7.0f} ms   settled {settled * 1000:7.0f} ms")
    reference, measured = (name for name, _, _ in programs)
    ratio = medians[measured] / medians[reference]
    over = ratio > GOAL
    print(f"ratio settled {measured} / {reference}: {ratio:.2f} (goal: at most {GOAL:.2f})"
          + ("  << over goal" if over else ""))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
