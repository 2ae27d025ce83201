#!/usr/bin/env python3
"""Runs one command for bench/scale.sh and times the phases of a zizuza2 run from its log.

  bench/scale_run.py CAP OUTPUT COMMAND...

Standard output goes to OUTPUT, standard error to OUTPUT.err; each line of standard error
is stamped with the wall time (since the start) at which it arrived. Prints one line:

  WALL PEAK-KIB SOLVING SOLVED PRINTING PRINTED

the wall seconds of the run, its peak resident memory, and the wall seconds at which the
lines "# solving", "# solving time: ...", "# sol printing (...)" and "# sol printed"
arrived ("-" for a line that did not). A run still going after CAP seconds gets SIGTERM
(zizuza2 then prints what it holds), SIGKILL ten seconds later, and the line is "cap"."""

import os
import signal
import subprocess
import sys
import threading
import time

MARKS = ("# solving ", "# solving time:", "# sol printing", "# sol printed")


def main(argv):
    cap, output, command = float(argv[1]), argv[2], argv[3:]
    start = time.monotonic()
    with open(output, "wb") as out, open(output + ".err", "w") as err:
        child = subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE, start_new_session=True)
        capped = []

        def stop():
            capped.append(True)
            try:
                os.killpg(child.pid, signal.SIGTERM)
                time.sleep(10)
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(cap, stop)
        timer.daemon = True
        timer.start()
        seen = {}
        for raw in child.stderr:
            now = time.monotonic() - start
            line = raw.decode("utf-8", "replace")
            err.write(f"{now:.3f} {line}")
            for mark in MARKS:
                if line.startswith(mark) and mark not in seen:
                    seen[mark] = now
        _, _, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        timer.cancel()
    if capped:
        print("cap")
        return 0
    stamps = " ".join(f"{seen[m]:.3f}" if m in seen else "-" for m in MARKS)
    print(f"{wall:.3f} {usage.ru_maxrss} {stamps}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
