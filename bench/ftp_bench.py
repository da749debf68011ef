#!/usr/bin/python3
"""FTP upload speed and memory: the program's client against curl and Python's ftplib, on loopback,
into an FTP server that discards what it receives, so that the client sets the pace.

  (a) one 1 GiB file      (b) 500 files of 4 MiB in one login, like an order
  (c) a whole order of 200 photos of 4 MiB, sent as the program sends it (names, description,
      "Opis.Txt", the e-mail), against curl uploading the same photos in one login
  (d) the 1 GiB file over explicit FTPS (the lab's TLS server), against the same in plain FTP

Runs alternate between the clients, each round starting with another one; the figures are medians. Usage: ftp_bench.py BENCH_BUILD_FOLDER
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


def make_file(path, size):
    block = os.urandom(MIB)
    with open(path, "wb") as out:
        for _ in range(size // MIB):
            out.write(block)


def run(command):
    """Wall seconds and peak resident memory (MiB) of one process."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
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


def main():
    tool = os.path.join(sys.argv[1], "ftp_upload_tool")
    work = tempfile.mkdtemp(prefix="fotozam-ftp-bench-")
    lab = subprocess.Popen(["/usr/bin/python3", LAB, "--folder", os.path.join(work, "lab"), "--only", "ftp",
                            "--only", "smtp", "--discard-uploads"], stdout=subprocess.PIPE)
    try:
        ports = json.loads(lab.stdout.readline())["ports"]
        port = ports["ftp"]
        sender = os.path.join(sys.argv[1], "order_send_tool")
        program = os.path.join(work, "program")
        os.makedirs(program)
        big = os.path.join(work, "big.bin")
        make_file(big, 1024 * MIB)
        os.makedirs(os.path.join(work, "order"))
        small = [os.path.join(work, "order", "IMG_%04d.jpg" % i) for i in range(500)]
        make_file(small[0], 4 * MIB)
        for path in small[1:]:
            os.link(small[0], path)
        url = "ftp://scjsxrr:wilmrot4kan@127.0.0.1:%d/" % port

        clients = {
            "ours": lambda files: [tool, "upload", "127.0.0.1", str(port)] + files,
            "curl": lambda files: ["curl", "-s", "--disable-epsv", "--append", "-T",
                                   "{" + ",".join(files) + "}" if len(files) > 1 else files[0], url],
            "ftplib": lambda files: ["/usr/bin/python3", "-c", FTPLIB_CLIENT, str(port)] + files,
        }
        cases = {"1gib": [big], "500x4mib": small, "order-200x4mib": small[:200]}
        times = {(case, name): [] for case in cases for name in clients if not (case.startswith("order") and name == "ftplib")}
        times[("1gib", "ours-tls")] = []
        tls_upload = [tool, "upload-tls", "127.0.0.1", str(ports["ftps"]), os.path.join(work, "lab", "tls", "ca.pem"), big]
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
                        command = lambda files: [sender, str(port), str(ports["smtp"]), program] + files
                    seconds, rss = run(command(files))
                    times[(case, name)].append(seconds)
                    if name == "ours" and not case.startswith("order"):
                        memory[case].append(rss)
            times[("1gib", "ours-tls")].append(run(tls_upload)[0])
            limits.append(float(subprocess.check_output([tool, "limit", big])))
        median = {key: statistics.median(values) for key, values in times.items()}
        limit_rate = 1024 * MIB / statistics.median(limits)
        print("%-15s %10s %10s %10s" % ("case", "ours s", "curl s", "ftplib s"))
        for case in cases:
            print("%-15s %10.3f %10.3f %10s" % (case, median[(case, "ours")], median[(case, "curl")],
                                                "%.3f" % median[(case, "ftplib")] if (case, "ftplib") in median else "-"))
        print("loopback limit: %.0f MiB/s" % (limit_rate / MIB))
        print("1 GiB over FTPS: %.3f s" % median[("1gib", "ours-tls")])

        of_limit = (1024 * MIB / median[("1gib", "ours")]) / limit_rate
        overhead = (median[("500x4mib", "ours")] - 500 * 4 * MIB / limit_rate) / 500 * 1000
        peak = max(max(values) for values in memory.values()) - idle
        print()
        print("Summary")
        print("ftp-1gib-vs-curl: %.2f (goal: <= 1.0)" % (median[("1gib", "ours")] / median[("1gib", "curl")]))
        print("ftp-500x4mib-vs-curl: %.2f (goal: <= 1.0)"
              % (median[("500x4mib", "ours")] / median[("500x4mib", "curl")]))
        print("ftp-1gib-of-limit: %.2f (goal: >= 0.75)" % of_limit)
        print("ftp-per-file-overhead: %.2f ms (goal: <= 1 ms)" % overhead)
        print("order-200x4mib-vs-curl: %.2f (goal: <= 1.1)"
              % (median[("order-200x4mib", "ours")] / median[("order-200x4mib", "curl")]))
        print("ftp-peak-rss-over-idle: %.1f MiB (goal: <= 16 MiB)" % peak)
        print("ftps-1gib-vs-ftp: %.2f (goal: <= 1.3)" % (median[("1gib", "ours-tls")] / median[("1gib", "ours")]))
    finally:
        lab.terminate()
        lab.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
