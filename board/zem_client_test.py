#!/usr/bin/python3
"""zem-client's listening: a socket that is only bound (as a server's is between its bind and
its listen) is not taken for a server; a wait ends once the server listens; a removed or closed
socket, or a plain file in its place, is not one."""
import os
import socket
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
failures = 0


def check(ok, text):
    global failures
    print(("ok: " if ok else "FAIL: ") + text, flush=True)
    failures += not ok


def listening(path, *seconds):
    return subprocess.run([sys.executable, f"{here}/zem-client", "--socket", path, "listening", *seconds]).returncode


with tempfile.TemporaryDirectory() as folder:
    path = f"{folder}/zem"
    check(listening(path) == 1, "no socket file")
    with open(path, "w"):
        pass
    check(listening(path) == 1, "a plain file")
    os.unlink(path)

    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    check(listening(path) == 1, "bound, not listening")
    waiting = subprocess.Popen([sys.executable, f"{here}/zem-client", "--socket", path, "listening", "600"])
    # the wait has begun on a socket that is only bound; it goes on until the listen
    time.sleep(0.5)
    check(waiting.poll() is None, "a wait does not end while the socket is only bound")
    server.listen(1)
    check(waiting.wait(timeout=600) == 0, "a wait ends once the server listens")
    check(listening(path) == 0, "listening")
    check(listening(path, "0") == 0, "listening, no wait")

    server.close()
    check(listening(path) == 1, "closed, its file left behind")
sys.exit(1 if failures else 0)
