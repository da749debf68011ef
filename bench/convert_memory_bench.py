#!/usr/bin/python3
"""The peak memory of an order's conversions, as the program makes its phone photos into JPEGs (every
processor at once, within the conversions' budget): two 196-megapixel WebPs (14000x14000) with an
EXIF rotation, and two 100-megapixel HEICs (10000x10000) turned in their boxes. Each order in a
process of its own. Usage: convert_memory_bench.py BENCH_BUILD_FOLDER
"""

import os
import subprocess
import sys
import tempfile


def peak_gib(tool, photos):
    out = subprocess.run([tool, *photos], check=True, capture_output=True, text=True).stdout
    mib = int(next(line for line in out.splitlines() if line.startswith("peak-rss-mib:")).split()[1])
    return mib / 1024


def main():
    tool = os.path.join(sys.argv[1], "convert_memory_tool")
    with tempfile.TemporaryDirectory(prefix="fotozam-memory-") as folder:
        orders = {"webp": ("convert-peak-rss-2x196mp-webp", 1.9, 14000, 6),
                  "heic": ("convert-peak-rss-2x100mp-heic", 1.0, 10000, 6)}
        lines = []
        for suffix, (name, goal, side, orientation) in orders.items():
            photos = [os.path.join(folder, "IMG_%d.%s" % (i, suffix)) for i in (1, 2)]
            subprocess.run([tool, "--make", str(side), str(side), str(orientation), photos[0]], check=True)
            subprocess.run(["cp", photos[0], photos[1]], check=True)
            gib = peak_gib(tool, photos)
            print("%s: %.2f GiB" % (name, gib))
            lines.append("%s: %.2f GiB (goal: <= %.1f GiB)" % (name, gib, goal))
        print("\nSummary")
        for line in lines:
            print(line)


if __name__ == "__main__":
    main()
