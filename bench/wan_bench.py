#!/usr/bin/python3
"""Sending over a link with a round trip, as a customer's uplink has one, where loopback has none.

The link: two network namespaces of the benchmark's own joined by delay_link's two TUN devices,
which hold every packet half the round trip in each direction (so TCP sees the real round trip,
slow start included), the customer's side limited to the link's rate by a tc token bucket. The
link's real rate (a plain stream into the server's sink) and round trip (TCP connects) are measured
first and printed. The FTP server (discard_ftp_server) is at the far end; the mail server (the
local laboratory's) on the customer's side.

  order-30x4mib: a whole order of 30 photos of 4 MiB, through the progress window (offscreen) as
  the send button sends it, over 300 Mbit/s with a round trip of 20 ms; the figure is its share of
  the measured rate.

Root only (network namespaces), skipped otherwise. The fastest of three rounds counts.
Usage: wan_bench.py BENCH_BUILD_FOLDER [ORDER_TOOL]  (ORDER_TOOL: another build's order_send_tool,
to compare with)
"""

import json
import os
import subprocess
import sys
import tempfile

from ftp_bench import LAB, MIB, DiscardServer, make_file, run

CUSTOMER, LABORATORY = "10.77.0.1", "10.77.0.2"
ROUNDS = 3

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


def main():
    build = sys.argv[1]
    sender = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "order_send_tool")
    if os.geteuid() != 0:
        print("Summary")
        print("(the links need root for their network namespaces: wan lines skipped)")
        return
    work = tempfile.mkdtemp(prefix="fotozam-wan-bench-")
    link = Link(build, 300, 20)
    server = lab = None
    try:
        server = DiscardServer(build, [], link.inside(link.laboratory, []), LABORATORY)
        port, sink = server.port, server.sink
        lab = subprocess.Popen(link.inside(link.customer, ["/usr/bin/python3", LAB, "--folder", os.path.join(work, "lab"),
                                                           "--only", "smtp"]), stdout=subprocess.PIPE)
        smtp = json.loads(lab.stdout.readline())["ports"]["smtp"]
        photos = [os.path.join(work, "IMG_%04d.jpg" % i) for i in range(30)]
        make_file(photos[0], 4 * MIB)
        for path in photos[1:]:
            os.link(photos[0], path)
        stream = os.path.join(work, "stream.bin")
        make_file(stream, 64 * MIB)
        program = os.path.join(work, "program")
        os.makedirs(program)

        round_trip = float(subprocess.check_output(link.inside(link.customer, ["/usr/bin/python3", "-c", ROUND_TRIP, LABORATORY, str(port)])))
        stream_seconds = min(float(subprocess.check_output(link.inside(link.customer, [os.path.join(build, "ftp_upload_tool"), "limit",
                                                                                          LABORATORY, str(sink), stream])))
                             for _ in range(2))
        rate = 64 * MIB * 8 / stream_seconds
        order = min(run([sender, "%s:%d" % (LABORATORY, port), str(smtp), program, *photos], link.inside(link.customer, []))[0]
                    for _ in range(ROUNDS))
        payload_bits = 30 * 4 * MIB * 8
        print("link: set 300 Mbit/s and 20 ms; measured %.1f Mbit/s and %.1f ms" % (rate / 1e6, round_trip * 1000))
        print("order of 30 photos of 4 MiB: %.2f s (the link needs %.2f s)" % (order, payload_bits / rate))
        print()
        print("Summary")
        print("wan-order-30x4mib-300mbit-20ms-of-link: %.2f (goal: >= 0.9)" % (payload_bits / order / rate))
    finally:
        if server:
            server.stop()
        if lab:
            lab.terminate()
            lab.wait()
        link.close()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
