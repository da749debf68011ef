#!/usr/bin/python3
"""FTP upload speed and memory: the program's client against curl and Python's ftplib, into a
native discarding FTP server (discard_ftp_server), so that the client, not the server, sets the pace.

  (a) one 1 GiB file      (b) 500 files of 4 MiB in one login, like an order
  (c) a whole order of 200 photos of 4 MiB, sent as the program sends it (over its default three
      FTP sessions), through its progress window offscreen (names, description, "Opis.Txt", the e-mail to the local lab's mail server),
      against curl uploading the same photos; and an order of 300 photos of 1 MiB the same way,
      against our upload tool sending the same photos in one login
  (d) the 1 GiB file over explicit FTPS, against curl's FTPS upload (--ssl-reqd, passive: curl 7.88
      sends plain data on an active FTPS data connection) to the same server, and for reference
      against our plain FTP
  (e) over a limited link: a network namespace of the benchmark's own whose loopback has MTU 1500
      and a 100 Mbit/s token bucket; an order of 25 photos of 4 MiB, ours and curl (root only)

The loopback limit is the server's own data path taking a plain stream. The per-file overhead is
measured at the server: the median gap between one photo's data connection closing and the next
one's opening. Runs alternate between the clients, each round starting with another one. The times
are the fastest of the rounds: on a shared machine the same run varies by half, and the fastest is
the least disturbed; the per-file gaps are medians. Usage: ftp_bench.py BENCH_BUILD_FOLDER
"""

import ftplib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LAB = os.path.join(HERE, "..", "tools", "lab", "lab.py")
ROUNDS = 7
MIB = 1 << 20
LINK_BITS_PER_SECOND = 100_000_000


def make_file(path, size):
    block = os.urandom(MIB)
    with open(path, "wb") as out:
        for _ in range(size // MIB):
            out.write(block)


def run(command, prefix=()):
    """Wall seconds and peak resident memory (MiB) of one process."""
    start = time.monotonic()
    process = subprocess.Popen([*prefix, *command], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - start
    if status != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command[:4]), process.stderr.read().decode()))
    return elapsed, usage.ru_maxrss / 1024


FTPLIB_CLIENT = r"""
import ftplib, sys
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", int(sys.argv[1]))
ftp.login("scjsxrr", "wilmrot4kan")
for path in sys.argv[2:]:
    with open(path, "rb") as f:
        ftp.storbinary("APPE " + path.rsplit("/", 1)[-1], f, blocksize=65536)
ftp.quit()
"""


def curl_upload(port, files):
    """curl sending files in one login, in active mode: in passive mode curl 7.88 waits a whole second
    before a data connection whenever the server's PASV reply is there at its first look, which this
    server's always is."""
    return ["curl", "-s", "--ftp-port", "127.0.0.1", "--disable-eprt", "--append", "-T",
            "{" + ",".join(files) + "}" if len(files) > 1 else files[0], "ftp://scjsxrr:wilmrot4kan@127.0.0.1:%d/" % port]


def curl_tls_upload(port, path, ca):
    return ["curl", "-s", "--ssl-reqd", "--cacert", ca, "--append", "-T", path,
            "ftp://scjsxrr:wilmrot4kan@127.0.0.1:%d/" % port]


class DiscardServer:
    """discard_ftp_server, optionally inside a network namespace and on another address than
    127.0.0.1; reads what it recorded."""

    def __init__(self, folder, tls_files, prefix=(), address=None):
        self.record = tempfile.mktemp(dir=folder, suffix=".record")
        listen = ["--address", address] if address else []
        self.process = subprocess.Popen([*prefix, os.path.join(folder, "discard_ftp_server"), *listen, self.record, *tls_files],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.port, self.sink = (int(word) for word in self.process.stdout.readline().split())
        self.seen = 0

    def uploads(self, with_sessions=False):
        """The (opened, closed) nanoseconds of the uploads since the last call, with the session of
        each as a third value when asked."""
        with open(self.record) as lines:
            columns = [[int(word) for word in line.split()] for line in lines]
        rows = [(row[0], row[1], row[3]) if with_sessions else (row[0], row[1]) for row in columns]
        new, self.seen = rows[self.seen:], len(rows)
        return new

    def stop(self):
        self.process.stdin.close()
        self.process.kill()
        self.process.wait()


def median_gap_ms(uploads):
    return statistics.median((opened - closed) / 1e6 for (_, closed), (opened, _) in zip(uploads, uploads[1:]))


def median_session_gap_ms(uploads):
    """Between one upload's end and the same session's next start, the median over every session."""
    by_session = {}
    for opened, closed, session in uploads:
        by_session.setdefault(session, []).append((opened, closed))
    return statistics.median((opened - closed) / 1e6 for rows in by_session.values() if len(rows) > 1
                             for (_, closed), (opened, _) in zip(rows, rows[1:]))


def limited_link(tool, photos, build):
    """Seconds for ours and curl to send the photos over a 100 Mbit/s link, or None without root."""
    if os.geteuid() != 0:
        return None
    namespace = "fotozam-bench-%d" % os.getpid()
    inside = ("ip", "netns", "exec", namespace)
    subprocess.run(["ip", "netns", "add", namespace], check=True)
    server = None
    try:
        for command in (["ip", "link", "set", "lo", "mtu", "1500"], ["ip", "link", "set", "lo", "up"],
                        ["tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "100mbit", "burst", "128kb",
                         "latency", "50ms"]):
            subprocess.run([*inside, *command], check=True)
        server = DiscardServer(build, [], inside)
        times = {"ours": [], "curl": [], "stream": []}
        for round_number in range(3):
            names = ["ours", "curl"] if round_number % 2 == 0 else ["curl", "ours"]
            for name in names:
                command = ([tool, "upload", "127.0.0.1", str(server.port)] + photos if name == "ours"
                           else curl_upload(server.port, photos))
                times[name].append(run(command, inside)[0])
            # A plain stream of the same bytes into the server: what the link itself gives.
            times["stream"].append(sum(float(subprocess.check_output([*inside, tool, "limit", "127.0.0.1", str(server.sink), photo]))
                                       for photo in photos))
        return {name: min(values) for name, values in times.items()}
    finally:
        if server:
            server.stop()
        subprocess.run(["ip", "netns", "del", namespace])


def main():
    build = sys.argv[1]
    tool = os.path.join(build, "ftp_upload_tool")
    work = tempfile.mkdtemp(prefix="fotozam-ftp-bench-")
    lab = subprocess.Popen(["/usr/bin/python3", LAB, "--folder", os.path.join(work, "lab"), "--only", "smtp"],
                           stdout=subprocess.PIPE)
    server = None
    try:
        first = json.loads(lab.stdout.readline())
        tls_folder = first["folders"]["tls"]
        server = DiscardServer(build, [os.path.join(tls_folder, "server.pem"), os.path.join(tls_folder, "server.key")])
        port = server.port
        sender = os.path.join(build, "order_send_tool")
        program = os.path.join(work, "program")
        os.makedirs(program)
        big = os.path.join(work, "big.bin")
        make_file(big, 1024 * MIB)
        os.makedirs(os.path.join(work, "order"))
        small = [os.path.join(work, "order", "IMG_%04d.jpg" % i) for i in range(500)]
        make_file(small[0], 4 * MIB)
        for path in small[1:]:
            os.link(small[0], path)
        os.makedirs(os.path.join(work, "order1"))
        tiny = [os.path.join(work, "order1", "IMG_%04d.jpg" % i) for i in range(300)]
        make_file(tiny[0], MIB)
        for path in tiny[1:]:
            os.link(tiny[0], path)

        clients = {
            "ours": lambda files: [tool, "upload", "127.0.0.1", str(port)] + files,
            "curl": lambda files: curl_upload(port, files),
            "ftplib": lambda files: ["/usr/bin/python3", "-c", FTPLIB_CLIENT, str(port)] + files,
        }
        cases = {"1gib": [big], "500x4mib": small, "order-200x4mib": small[:200], "order-300x1mib": tiny}
        times = {(case, name): [] for case in cases for name in clients if not (case.startswith("order") and name == "ftplib")}
        times[("1gib", "ours-tls")] = []
        times[("1gib", "curl-tls")] = []
        times[("300x1mib-upload", "ours")] = []
        tls_upload = [tool, "upload-tls", "127.0.0.1", str(port), first["ca"], big]
        gaps = {"ours": [], "curl": []}
        order_gaps = []
        memory = {case: [] for case in cases if not case.startswith("order")}
        limits = []
        idle = run([tool, "upload", "127.0.0.1", str(port)])[1]
        for round_number in range(ROUNDS):
            # Each round starts with another client, so that none always runs right after another.
            names = list(clients)
            names = names[round_number % len(names):] + names[:round_number % len(names)]
            for case, files in cases.items():
                for name in names:
                    if case.startswith("order") and name == "ftplib":
                        continue
                    command = clients[name]
                    if case.startswith("order") and name == "ours":
                        command = lambda files: [sender, str(port), str(first["ports"]["smtp"]), program] + files
                    server.uploads()
                    seconds, rss = run(command(files))
                    times[(case, name)].append(seconds)
                    if case == "500x4mib" and name in gaps:
                        gaps[name].append(median_gap_ms(server.uploads()))
                    if case == "order-300x1mib" and name == "ours":
                        order_gaps.append(median_session_gap_ms(server.uploads(with_sessions=True)))
                    if name == "ours" and not case.startswith("order"):
                        memory[case].append(rss)
            for name in (["ours-tls", "curl-tls"] if round_number % 2 == 0 else ["curl-tls", "ours-tls"]):
                command = tls_upload if name == "ours-tls" else curl_tls_upload(port, big, first["ca"])
                times[("1gib", name)].append(run(command)[0])
            times[("300x1mib-upload", "ours")].append(run(clients["ours"](tiny))[0])
            limits.append(float(subprocess.check_output([tool, "limit", "127.0.0.1", str(server.sink), big])))
        link = limited_link(tool, small[:25], build)

        fastest = {key: min(values) for key, values in times.items()}
        gap = {name: statistics.median(values) for name, values in gaps.items()}
        limit_rate = 1024 * MIB / min(limits)
        print("%-15s %10s %10s %10s" % ("case", "ours s", "curl s", "ftplib s"))
        for case in cases:
            print("%-15s %10.3f %10.3f %10s" % (case, fastest[(case, "ours")], fastest[(case, "curl")],
                                                "%.3f" % fastest[(case, "ftplib")] if (case, "ftplib") in fastest else "-"))
        print("1 GiB over FTPS: ours %.3f s, curl %.3f s" % (fastest[("1gib", "ours-tls")], fastest[("1gib", "curl-tls")]))
        print("300 photos of 1 MiB by the upload tool: %.3f s" % fastest[("300x1mib-upload", "ours")])
        print("the server's limit: %.0f MiB/s" % (limit_rate / MIB))
        print("gap between two photos at the server: ours %.3f ms, curl %.3f ms" % (gap["ours"], gap["curl"]))
        if link:
            print("25 photos of 4 MiB over 100 Mbit/s: ours %.2f s, curl %.2f s, a plain stream of them %.2f s"
                  % (link["ours"], link["curl"], link["stream"]))

        peak = max(max(values) for values in memory.values()) - idle
        print()
        print("Summary")
        print("ftp-1gib-vs-curl: %.2f (goal: <= 1.0)" % (fastest[("1gib", "ours")] / fastest[("1gib", "curl")]))
        print("ftp-500x4mib-vs-curl: %.2f (goal: <= 1.0)"
              % (fastest[("500x4mib", "ours")] / fastest[("500x4mib", "curl")]))
        print("ftp-1gib-of-limit: %.2f (goal: >= 0.9)" % ((1024 * MIB / fastest[("1gib", "ours")]) / limit_rate))
        print("ftp-per-file-overhead: %.3f ms (goal: <= 0.3 ms and below curl's %.3f ms)" % (gap["ours"], gap["curl"]))
        print("order-200x4mib-vs-curl: %.2f (goal: <= 1.0)"
              % (fastest[("order-200x4mib", "ours")] / fastest[("order-200x4mib", "curl")]))
        print("order-per-photo-gap: %.3f ms (goal: <= 0.5 ms)" % statistics.median(order_gaps))
        print("order-300x1mib-vs-upload: %.2f (for reference: the order's fixed start and last line weigh on 0.2 s)"
              % (fastest[("order-300x1mib", "ours")] / fastest[("300x1mib-upload", "ours")]))
        print("ftp-peak-rss-over-idle: %.1f MiB (goal: <= 16 MiB)" % peak)
        print("ftps-1gib-vs-curl: %.2f (goal: <= 1.0)" % (fastest[("1gib", "ours-tls")] / fastest[("1gib", "curl-tls")]))
        print("ftps-1gib-vs-ftp: %.2f (for reference)" % (fastest[("1gib", "ours-tls")] / fastest[("1gib", "ours")]))
        if link:
            payload_bits = 25 * 4 * MIB * 8
            print("ftp-100mbit-of-link: %.2f (goal: >= 0.95)" % (payload_bits / link["ours"] / LINK_BITS_PER_SECOND))
            print("ftp-100mbit-vs-curl: %.2f (goal: <= 1.0)" % (link["ours"] / link["curl"]))
        else:
            print("(the limited link needs root for its network namespace: ftp-100mbit lines skipped)")
    finally:
        if server:
            server.stop()
        lab.terminate()
        lab.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
