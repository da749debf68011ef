#!/usr/bin/python3
"""Starts the local laboratory (tools/lab/lab.py) and the daemons laboratories run for tests that
cannot start a Linux program: the Windows tests under Wine. It listens on 127.0.0.1; a test connects
and sends one line of JSON:
- a list, lab.py's extra arguments: the broker starts a laboratory in a fresh folder and answers two
  lines, the folder and the laboratory's first line (its ports);
- {"daemon": [KIND, ...]}: the broker starts HOST (tests/windows/LabDaemonHost.cpp) with those
  arguments and answers its first line ("PORT FOLDER").
When the test closes the connection, what it started is stopped and its folder removed.

  lab-broker.py --start STATE HOST   starts the broker in the background; STATE gets "PORT PID"
  lab-broker.py --stop STATE         stops it and every laboratory it started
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


def wait_for_close(connection):
    try:
        while connection.recv(4096):
            pass
    except OSError:
        pass


def host_daemon(connection, host, arguments):
    daemon = subprocess.Popen([host] + arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        connection.sendall(daemon.stdout.readline() or b"error: the daemon's host ended\n")
        wait_for_close(connection)
    finally:
        daemon.stdin.close()
        try:
            daemon.wait(60)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()


def serve(connection, host):
    with connection:
        request = b""
        while not request.endswith(b"\n"):
            piece = connection.recv(4096)
            if not piece:
                return
            request += piece
        request = json.loads(request)
        if isinstance(request, dict):
            host_daemon(connection, host, request["daemon"])
            return
        folder = tempfile.mkdtemp(prefix="fotozam-lab-")
        lab = subprocess.Popen(["/usr/bin/python3", LAB, "--folder", folder] + request,
                               stdout=subprocess.PIPE, start_new_session=True)
        try:
            first = lab.stdout.readline()
            connection.sendall(folder.encode() + b"\n" + first)
            # What the laboratory prints for people is read and dropped, so that it never waits.
            threading.Thread(target=lambda: lab.stdout.read(), daemon=True).start()
            wait_for_close(connection)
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


def run(state, host):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(state + ".part", "w") as file:
        file.write(f"{listener.getsockname()[1]} {os.getpid()}\n")
    os.replace(state + ".part", state)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, host), daemon=True).start()


def start(state, host):
    if os.path.exists(state):
        stop(state)
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            null = os.open(os.devnull, os.O_RDWR)
            for stream in (0, 1, 2):
                os.dup2(null, stream)
            run(state, host)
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
    if sys.argv[1:2] == ["--start"] and len(sys.argv) == 4:
        start(sys.argv[2], os.path.abspath(sys.argv[3]))
    elif sys.argv[1:2] == ["--stop"] and len(sys.argv) == 3:
        stop(sys.argv[2])
    else:
        sys.exit(__doc__)
