#!/usr/bin/env python3
"""Resident cost of the real application: korvane runs on a private desktop (Xvfb, tray host,
notification daemon, temporary HOME) with every guard on and nothing happening, for 60 s by
default after it settled. Prints the CPU time of the process and its children as a share of one
core, and the peak resident memory. Goal: under 0.5 % of one core and under 80 MB.

    bench/resident_cost.py build/release/app/korvane [--seconds 60]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from desktop import Desktop, wait_for  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the process and of its waited-for children."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime, cutime, cstime = (int(fields[i]) for i in (11, 12, 13, 14))
    return (utime + stime + cutime + cstime) / TICKS


def children_cpu_seconds(pid):
    """CPU time of the still running children (tools the guards started)."""
    total = 0.0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                total += cpu_seconds(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    return total


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("korvane")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=5)
    args = parser.parse_args()

    with Desktop() as desktop:
        config = os.path.join(desktop.env["XDG_CONFIG_HOME"], "Korvane")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "Korvane.conf"), "w") as f:
            f.write("[General]\nonboardingDone=true\ncopyHijackCheckOn=true\n")  # every guard and check on
        process = desktop.start([os.path.abspath(args.korvane)], extra_env={"KORVANE_FEED_URL": "https://127.0.0.1:9/"})
        wait_for(lambda: desktop.find(name="Korvane", wm_class="korvane"), what="korvane's windows")
        time.sleep(args.settle)  # start-up work (baselines, first scans) is not the resident cost
        start = cpu_seconds(process.pid) + children_cpu_seconds(process.pid)
        began = time.monotonic()
        time.sleep(args.seconds)
        used = cpu_seconds(process.pid) + children_cpu_seconds(process.pid) - start
        elapsed = time.monotonic() - began
        rss = peak_rss_mb(process.pid)
        share = 100.0 * used / elapsed
        print(f"resident cost over {elapsed:.1f} s: CPU {used:.3f} s = {share:.3f} % of one core "
              f"(goal < 0.5 %), peak RSS {rss:.1f} MB (goal < 80 MB)")
        return 0 if share < 0.5 and rss < 80 else 1


if __name__ == "__main__":
    sys.exit(main())
