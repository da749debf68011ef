#!/usr/bin/python3
"""Starts the local laboratory (tools/lab/lab.py) for tests that cannot start a Linux program: the
Windows tests under Wine. It listens on 127.0.0.1; a test connects and sends one line, the JSON list of
lab.py's extra arguments; the broker starts a laboratory in a fresh folder and answers two lines, the
folder and the laboratory's first line (its ports). When the test closes the connection, the
laboratory is stopped and its folder removed.

  lab-broker.py --start STATE   starts the broker in the background; STATE gets "PORT PID"
  lab-broker.py --stop STATE    stops it and every laboratory it started
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab", "lab.py")


def serve(connection):
    with connection:
        request = b""
        while not request.endswith(b"\n"):
            piece = connection.recv(4096)
            if not piece:
                return
            request += piece
        folder = tempfile.mkdtemp(prefix="fotozam-lab-")
        lab = subprocess.Popen(["/usr/bin/python3", LAB, "--folder", folder] + json.loads(request),
                               stdout=subprocess.PIPE, start_new_session=True)
        try:
            first = lab.stdout.readline()
            connection.sendall(folder.encode() + b"\n" + first)
            # What the laboratory prints for people is read and dropped, so that it never waits.
            threading.Thread(target=lambda: lab.stdout.read(), daemon=True).start()
            while connection.recv(4096):
                pass
        except OSError:
            pass
        finally:
            lab.terminate()
            try:
                lab.wait(10)
            except subprocess.TimeoutExpired:
                lab.kill()
                lab.wait()
            shutil.rmtree(folder, ignore_errors=True)


def run(state):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(state + ".part", "w") as file:
        file.write(f"{listener.getsockname()[1]} {os.getpid()}\n")
    os.replace(state + ".part", state)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


def start(state):
    if os.path.exists(state):
        stop(state)
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            null = os.open(os.devnull, os.O_RDWR)
            for stream in (0, 1, 2):
                os.dup2(null, stream)
            run(state)
        os._exit(0)
    for _ in range(100):
        if os.path.exists(state):
            return
        time.sleep(0.1)
    sys.exit("the laboratory broker did not start")


def stop(state):
    try:
        with open(state) as file:
            pid = int(file.read().split()[1])
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError, IndexError):
        pass
    if os.path.exists(state):
        os.remove(state)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("--start", "--stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "--start" else stop)(sys.argv[2])
