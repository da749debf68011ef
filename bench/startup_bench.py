#!/usr/bin/python3
"""Start-up: from process start to the order form's first paint (offscreen, with the program's three
files present), against a minimal Qt form that draws text (a label and a line edit, so it pays the
font set-up the order form pays), and for reference against one empty window. Runs take turns; the
figures are medians of 20. Where `make windows` has built the Windows program, its start to the first
paint under Wine is timed too, for reference (Wine's server kept running, as Windows' own is).
Usage: startup_bench.py BENCH_BUILD_FOLDER
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RUNS = 20
WINDOWS_BUILD = os.path.join(HERE, "..", "build", "windows-program")
WINDOWS_QT = os.path.expanduser("~/.cache/fotozam-windows/qt/bin")


def seconds(command, extra_environment=None, timeout=None):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", **(extra_environment or {}))
    start = time.monotonic()
    subprocess.run(command, check=True, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=timeout)
    return time.monotonic() - start


def main():
    build = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="fotozam-startup-") as folder:
        subprocess.run([os.path.join(HERE, "..", "tools", "lab", "write-program-files.sh"), folder, "2121", "2525", "8080",
                        os.path.join(folder, "web")], check=True)
        with open(os.path.join(folder, "Ust.ini"), "wb") as customer:
            customer.write(b"[Dane]\r\nImie=Ola\r\nNazw=Nowak\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\n")
        probes = {"form": [os.path.join(build, "startup_probe"), folder], "qt-form": [os.path.join(build, "qt_form_probe")],
                  "empty": [os.path.join(build, "empty_window_probe")]}
        times = {name: [] for name in probes}
        for _ in range(2):  # the first runs fill the caches, and count for nothing
            for command in probes.values():
                seconds(command)
        for run in range(RUNS):
            names = list(probes)
            for name in names[run % len(names):] + names[:run % len(names)]:
                times[name].append(seconds(probes[name]))
        median = {name: statistics.median(values) for name, values in times.items()}
        print("to the first paint: the order form %.1f ms, a Qt form with text %.1f ms, an empty window %.1f ms"
              % (median["form"] * 1000, median["qt-form"] * 1000, median["empty"] * 1000))
        print()
        print("Summary")
        print("startup-vs-qt-form: %.2f (goal: <= 1.5)" % (median["form"] / median["qt-form"]))
        print("startup-vs-empty-qt: %.2f (for reference)" % (median["form"] / median["empty"]))
        windows = windows_startup(folder)
        if windows == "no end":
            print("startup-windows-under-wine-ms: not measured, the probe did not end under Wine")
        elif windows is not None:
            print("startup-linux-ms: %.1f (for reference)" % (median["form"] * 1000))
            print("startup-windows-under-wine-ms: %.1f (for reference)" % (windows * 1000))


def windows_startup(folder):
    """The median start of the Windows probe under Wine; None where it has not been built, "no end"
    where a run did not end within 30 s."""
    probe = os.path.join(WINDOWS_BUILD, "bench", "startup_probe.exe")
    if not os.path.exists(probe):
        return None
    # Wine hands no QT_ variable to a Windows program; WINEQT_QPA_PLATFORM reaches it as QT_QPA_PLATFORM.
    wine = {"WINEPREFIX": os.path.join(WINDOWS_BUILD, "wine"), "WINEDEBUG": "-all", "WINEQT_QPA_PLATFORM": "offscreen",
            "WINEPATH": "Z:" + WINDOWS_QT + ";Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"}
    server = subprocess.Popen(["wineserver", "--persistent", "--foreground"], env=dict(os.environ, **wine))
    try:
        command = ["wine", probe, "Z:" + folder.replace("/", "\\")]
        try:
            for _ in range(2):
                seconds(command, wine, timeout=30)
            return statistics.median(seconds(command, wine, timeout=30) for _ in range(RUNS))
        except subprocess.TimeoutExpired:
            return "no end"
    finally:
        subprocess.run(["wineserver", "--kill"], env=dict(os.environ, **wine), check=False)
        server.wait()


if __name__ == "__main__":
    main()
