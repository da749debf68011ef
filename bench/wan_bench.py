#!/usr/bin/python3
"""Sending over a link with a round trip, as a customer's uplink has one, where loopback has none.

The link: two network namespaces of the benchmark's own joined by delay_link's two TUN devices,
which hold every packet half the round trip in each direction (so TCP sees the real round trip,
slow start included), the customer's side limited to the link's rate by a tc token bucket. The
link's real rate (a plain stream into the server's sink) and round trip (TCP connects) are measured
first and printed. The FTP server (discard_ftp_server) is at the far end; the mail server (the
local laboratory's) on the customer's side.

On each of three links (300 Mbit/s with a round trip of 20 ms, 20 Mbit/s and 40 ms, 1000 Mbit/s and
5 ms) an order of 200 photos of 4 MiB goes through the progress window (offscreen) as the send
button sends it, over one FTP session and over three, and curl sends the same photos one after
another in one login. The figures are shares of the measured rate, and our time over curl's:

  wan-300mbit-20ms-of-link, wan-20mbit-40ms-of-link, wan-1000mbit-5ms-of-link: three sessions
  wan-300mbit-20ms-vs-curl: three sessions against curl
  order-200x4mib-300-20-of-link: over the sessions the program chooses by itself (200: --photos)

On the 300 Mbit/s link, an order of 200 photos of 1 MiB over the sessions the program chooses by
itself, and lftp's `mirror -R --parallel=8` of the same photos, in turns (medians of --small-rounds):

  order-200x1mib-300-20-of-link: ours as a share of the link
  order-200x1mib-vs-lftp: our time over lftp's

Root only (network namespaces), skipped otherwise. One round a link: the 20 Mbit/s link alone takes
about 17 minutes. --photos N sends fewer photos for a quick look (the shares hardly change).
Usage: wan_bench.py BENCH_BUILD_FOLDER [--photos N] [--link MBIT/MS]… [--sessions N…] [--small-rounds N]
[--order-tool ORDER_TOOL]  (ORDER_TOOL: another build's order_send_tool, to compare with; it must
take --sessions)
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

from ftp_bench import LAB, MIB, DiscardServer, make_file, run

CUSTOMER, LABORATORY = "10.77.0.1", "10.77.0.2"
# (Mbit/s, round trip in ms, the goal for three sessions' share of the link)
LINKS = [(300, 20, "0.9"), (20, 40, "0.95"), (1000, 5, "0.8")]

ROUND_TRIP = r"""
import socket, sys, time
best = None
for _ in range(5):
    start = time.monotonic()
    socket.create_connection((sys.argv[1], int(sys.argv[2]))).close()
    took = time.monotonic() - start
    best = took if best is None else min(best, took)
print(best)
"""


class Link:
    """The customer's namespace and the laboratory's, joined by a link of the given rate and round trip."""

    def __init__(self, build, megabits, round_trip_ms):
        tag = "%d" % os.getpid()
        self.customer, self.laboratory = "fotozam-wan-c" + tag, "fotozam-wan-l" + tag
        self.megabits = megabits
        for namespace in (self.customer, self.laboratory):
            subprocess.run(["ip", "netns", "add", namespace], check=True)
        self.relay = subprocess.Popen([os.path.join(build, "delay_link"), "fzc" + tag, "fzl" + tag, str(round_trip_ms * 1000)],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if self.relay.stdout.readline().strip() != b"ready":
            raise RuntimeError("delay_link did not start")
        # The token bucket holds a hundredth of a second of the rate, at least 64 KiB.
        burst = max(megabits * 1_000_000 // 8 // 100, 64 * 1024)
        for namespace, device, address, peer, limit in ((self.customer, "fzc" + tag, CUSTOMER, LABORATORY, True),
                                                        (self.laboratory, "fzl" + tag, LABORATORY, CUSTOMER, False)):
            subprocess.run(["ip", "link", "set", device, "netns", namespace], check=True)
            commands = [["ip", "link", "set", "lo", "up"], ["ip", "addr", "add", address, "peer", peer, "dev", device],
                        ["ip", "link", "set", device, "up"]]
            if limit:
                commands.append(["tc", "qdisc", "add", "dev", device, "root", "tbf", "rate", "%dmbit" % megabits,
                                 "burst", str(burst), "latency", "100ms"])
            for command in commands:
                subprocess.run(self.inside(namespace, command), check=True)

    @staticmethod
    def inside(namespace, command):
        return ["ip", "netns", "exec", namespace, *command]

    def close(self):
        self.relay.stdin.close()
        self.relay.wait()
        for namespace in (self.customer, self.laboratory):
            subprocess.run(["ip", "netns", "del", namespace])


def curl_upload(files, server_port):
    """curl sending the files one after another in one login, in active mode as in ftp_bench."""
    return ["curl", "-s", "--ftp-port", CUSTOMER, "--disable-eprt", "--append", "-T", "{" + ",".join(files) + "}",
            "ftp://scjsxrr:wilmrot4kan@%s:%d/" % (LABORATORY, server_port)]


class Far:
    """A link with the discarding FTP server at its far end and the local laboratory's mail server on
    the customer's side; the link's rate (bits/s) and round trip (s) measured."""

    def __init__(self, build, work, megabits, round_trip_ms):
        self.link = Link(build, megabits, round_trip_ms)
        self.server = self.lab = None
        try:
            self.server = DiscardServer(build, [], self.link.inside(self.link.laboratory, []), LABORATORY)
            self.lab = subprocess.Popen(self.link.inside(self.link.customer, [
                "/usr/bin/python3", LAB, "--folder", os.path.join(work, "lab"), "--only", "smtp"]), stdout=subprocess.PIPE)
            self.smtp = json.loads(self.lab.stdout.readline())["ports"]["smtp"]
            # About three seconds of the link.
            stream_mib = min(max(megabits * 3 // 8, 8), 384)
            stream = os.path.join(work, "stream.bin")
            make_file(stream, stream_mib * MIB)
            self.round_trip = float(subprocess.check_output(self.inside([
                "/usr/bin/python3", "-c", ROUND_TRIP, LABORATORY, str(self.server.port)])))
            stream_seconds = min(float(subprocess.check_output(self.inside([
                os.path.join(build, "ftp_upload_tool"), "limit", LABORATORY, str(self.server.sink), stream]))) for _ in range(2))
            self.rate = stream_mib * MIB * 8 / stream_seconds
        except BaseException:
            self.close()
            raise

    def inside(self, command):
        """The command run on the customer's side of the link."""
        return self.link.inside(self.link.customer, command)

    def order(self, sender, program, photos, sessions=None):
        """Seconds of our order; over the program's own choice of sessions unless given."""
        chosen = [] if sessions is None else ["--sessions", str(sessions)]
        return run([sender, *chosen, "%s:%d" % (LABORATORY, self.server.port), str(self.smtp), program, *photos],
                   self.inside([]))[0]

    def close(self):
        if self.server:
            self.server.stop()
        if self.lab:
            self.lab.terminate()
            self.lab.wait()
        self.link.close()


def measure(build, sender, work, megabits, round_trip_ms, photos, session_counts):
    """The measured rate (bits/s) and round trip (s), and the seconds of each way of sending."""
    far = Far(build, work, megabits, round_trip_ms)
    try:
        program = os.path.join(work, "program")
        seconds = {}
        for sessions in session_counts:
            seconds["ours-%d" % sessions] = far.order(sender, program, photos, sessions)
        seconds["ours-own"] = far.order(sender, program, photos)
        seconds["curl"] = run(curl_upload(photos, far.server.port), far.inside([]))[0]
        return far.rate, far.round_trip, seconds
    finally:
        far.close()


def lftp_mirror(folder, server_port):
    """lftp sending a folder's files over eight connections, as its users send many files."""
    return ["lftp", "-c", "set ftp:ssl-allow no; set ftp:passive-mode on; open -u scjsxrr,wilmrot4kan ftp://%s:%d; "
            "mirror -R --parallel=8 %s /zamowienie" % (LABORATORY, server_port, folder)]


def measure_small_photos(build, sender, work, count, rounds):
    """An order of count photos of 1 MiB over the 300 Mbit/s, 20 ms link, over the sessions the
    program chooses, and lftp's mirror of the same photos, in turns: the link's rate and the medians."""
    folder = os.path.join(work, "small")
    os.makedirs(folder)
    photos = [os.path.join(folder, "IMG_%04d.jpg" % i) for i in range(count)]
    make_file(photos[0], MIB)
    for path in photos[1:]:
        os.link(photos[0], path)
    far = Far(build, work, 300, 20)
    try:
        program = os.path.join(work, "program-small")
        os.makedirs(program)
        ours, lftp = [], []
        for _ in range(rounds):
            ours.append(far.order(sender, program, photos))
            lftp.append(run(lftp_mirror(folder, far.server.port), far.inside([]))[0])
        return far.rate, statistics.median(ours), statistics.median(lftp)
    finally:
        far.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--photos", type=int, default=200)
    parser.add_argument("--order-tool")
    parser.add_argument("--link", action="append", help="only this link, MBIT/MS (one of the three)")
    parser.add_argument("--sessions", type=int, nargs="+", default=[1, 3], help="ours over these numbers of sessions")
    parser.add_argument("--small-rounds", type=int, default=3, help="rounds of the order of 200 photos of 1 MiB (0: none)")
    args = parser.parse_args()
    sender = args.order_tool or os.path.join(args.build, "order_send_tool")
    if os.geteuid() != 0:
        print("Summary")
        print("(the links need root for their network namespaces: wan lines skipped)")
        return
    work = tempfile.mkdtemp(prefix="fotozam-wan-bench-")
    try:
        photos = [os.path.join(work, "IMG_%04d.jpg" % i) for i in range(args.photos)]
        make_file(photos[0], 4 * MIB)
        for path in photos[1:]:
            os.link(photos[0], path)
        os.makedirs(os.path.join(work, "program"))
        payload_bits = args.photos * 4 * MIB * 8
        summary = []
        for megabits, round_trip_ms, goal in LINKS:
            if args.link and "%d/%d" % (megabits, round_trip_ms) not in args.link:
                continue
            rate, round_trip, seconds = measure(args.build, sender, work, megabits, round_trip_ms, photos, args.sessions)
            print("link: set %d Mbit/s and %d ms; measured %.1f Mbit/s and %.1f ms (%d photos of 4 MiB need %.2f s)"
                  % (megabits, round_trip_ms, rate / 1e6, round_trip * 1000, args.photos, payload_bits / rate))
            for name, took in seconds.items():
                print("  %-7s %7.2f s, %.2f of the link" % (name, took, payload_bits / took / rate))
            tag = "wan-%dmbit-%dms" % (megabits, round_trip_ms)
            if "ours-3" in seconds:
                summary.append("%s-of-link: %.2f (goal: >= %s)" % (tag, payload_bits / seconds["ours-3"] / rate, goal))
            if "ours-1" in seconds:
                summary.append("%s-one-session-of-link: %.2f" % (tag, payload_bits / seconds["ours-1"] / rate))
            if (megabits, round_trip_ms) == (300, 20) and "ours-3" in seconds:
                summary.append("%s-vs-curl: %.2f (goal: <= 0.7)" % (tag, seconds["ours-3"] / seconds["curl"]))
            if (megabits, round_trip_ms) == (300, 20):
                summary.append("order-%dx4mib-300-20-of-link: %.2f (goal: >= 0.85)"
                               % (args.photos, payload_bits / seconds["ours-own"] / rate))
        if args.small_rounds and (not args.link or "300/20" in args.link):
            rate, ours, lftp = measure_small_photos(args.build, sender, work, 200, args.small_rounds)
            bits = 200 * MIB * 8
            print("200 photos of 1 MiB, medians of %d: ours %.2f s (%.2f of the link), lftp mirror --parallel=8 %.2f s (%.2f)"
                  % (args.small_rounds, ours, bits / ours / rate, lftp, bits / lftp / rate))
            summary.append("order-200x1mib-300-20-of-link: %.2f (goal: >= 0.75)" % (bits / ours / rate))
            summary.append("order-200x1mib-vs-lftp: %.2f (goal: <= 0.85)" % (ours / lftp))
        print()
        print("Summary")
        print("\n".join(summary))
    finally:
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
