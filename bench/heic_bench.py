#!/usr/bin/python3
"""A 12-megapixel HEIC (4032x3024, as phones take them) made into a JPEG at quality 95: the program's
conversion against libheif's own heif-convert on the same file. Runs take turns; the figures are
medians of 7. Usage: heic_bench.py BENCH_BUILD_FOLDER
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7


def seconds(command):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    tool = os.path.join(sys.argv[1], "jpeg_from_photo_tool")
    with tempfile.TemporaryDirectory(prefix="fotozam-heic-") as folder:
        photo = os.path.join(folder, "IMG_0001.heic")
        subprocess.run([tool, "--make", "4032", "3024", photo], check=True)
        commands = {"fotozam": [tool, photo, os.path.join(folder, "ours.jpg")],
                    "heif-convert": ["heif-convert", "-q", "95", photo, os.path.join(folder, "theirs.jpg")]}
        for command in commands.values():  # the first runs fill the caches, and count for nothing
            seconds(command)
        times = {name: [] for name in commands}
        for run in range(RUNS):
            names = list(commands)
            for name in names[run % 2:] + names[:run % 2]:
                times[name].append(seconds(commands[name]))
        median = {name: statistics.median(values) for name, values in times.items()}
        print("12 MP HEIC to JPEG: fotozam %.0f ms, heif-convert %.0f ms (%d and %d bytes)"
              % (median["fotozam"] * 1000, median["heif-convert"] * 1000,
                 os.path.getsize(os.path.join(folder, "ours.jpg")), os.path.getsize(os.path.join(folder, "theirs.jpg"))))
        print()
        print("Summary")
        print("heic-12mp-to-jpeg: %.2f (goal: <= 1.1)" % (median["fotozam"] / median["heif-convert"]))


if __name__ == "__main__":
    main()
