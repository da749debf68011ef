#!/usr/bin/python3
"""A 12-megapixel camera JPEG (4000x3000) cut to a 10x15 print's frame without decoding it: the
program's cut against libjpeg-turbo's own `jpegtran -crop` of the same region, both keeping every
marker. Each process's own start (loading its libraries: ours loads libheif's codecs, 6 ms, that a
running program has loaded long before) is measured apart and taken off, so that the cuts are
compared. Runs take turns; the figures are medians of 7. Usage: crop_bench.py BENCH_BUILD_FOLDER
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 7
# The fill frame of a 4:3 photo on 10,2x15,2 paper; jpegtran is given its corner on the 16-pixel
# block grid, where the program's cut moves it, so that both make the same picture.
X, Y, WIDTH, HEIGHT = 0, 158, 4000, 2684
GRID_Y = Y // 16 * 16


def seconds(command, check=True):
    start = time.monotonic()
    subprocess.run(command, check=check, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def main():
    tool = os.path.join(sys.argv[1], "jpeg_from_photo_tool")
    with tempfile.TemporaryDirectory(prefix="fotozam-crop-") as folder:
        photo = os.path.join(folder, "IMG_0001.jpg")
        subprocess.run([tool, "--make", "4000", "3000", photo], check=True)
        ours, theirs = os.path.join(folder, "ours.jpg"), os.path.join(folder, "theirs.jpg")
        commands = {"fotozam": [tool, "--cut", str(X), str(Y), str(WIDTH), str(HEIGHT), photo, ours],
                    "jpegtran": ["jpegtran", "-copy", "all", "-crop", "%dx%d+%d+%d" % (WIDTH, HEIGHT, X, GRID_Y),
                                 "-outfile", theirs, photo]}
        # Started only: the usage printed, nothing read.
        starts = {"fotozam": [tool], "jpegtran": ["jpegtran", "-h"]}
        for command in commands.values():  # the first runs fill the caches, and count for nothing
            seconds(command)
        times = {name: [] for name in commands}
        start_times = {name: [] for name in commands}
        for run in range(RUNS):
            names = list(commands)
            for name in names[run % 2:] + names[:run % 2]:
                times[name].append(seconds(commands[name]))
                start_times[name].append(seconds(starts[name], check=False))
        median = {name: statistics.median(values) for name, values in times.items()}
        start = {name: statistics.median(values) for name, values in start_times.items()}
        cut = {name: median[name] - start[name] for name in commands}
        print("12 MP JPEG cut to 10x15: fotozam %.1f ms (of which its start %.1f ms), jpegtran %.1f ms (%.1f ms);"
              " %d and %d bytes" % (median["fotozam"] * 1000, start["fotozam"] * 1000, median["jpegtran"] * 1000,
                                    start["jpegtran"] * 1000, os.path.getsize(ours), os.path.getsize(theirs)))
        print()
        print("Summary")
        print("crop-12mp-lossless-vs-jpegtran: %.2f (goal: <= 1.1)" % (cut["fotozam"] / cut["jpegtran"]))


if __name__ == "__main__":
    main()
