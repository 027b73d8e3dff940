#!/usr/bin/python3
"""The web forward between a client on loopback and a stand-in device that answers as the
board does (the bare page, then the end of the connection): curl takes the reply (it refuses
HTTP/0.9), with the type of the page asked for; the page's bytes are unchanged; a connection
that sends nothing never reaches the device; a reply with its own status line passes as it is."""
import importlib.machinery
import importlib.util
import os
import socket
import subprocess
import sys
import threading

here = os.path.dirname(os.path.abspath(__file__))
loader = importlib.machinery.SourceFileLoader("web_forward", os.path.join(here, "web_forward"))
spec = importlib.util.spec_from_loader("web_forward", loader)
web_forward = importlib.util.module_from_spec(spec)
loader.exec_module(web_forward)

failures = 0


def check(ok, text):
    global failures
    print(("ok: " if ok else "FAIL: ") + text, flush=True)
    failures += not ok


# reply_head: request line, first bytes of the reply -> type, or None for no head
cases = [
    (b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", b"<html>", "text/html"),
    (b"GET / HTTP/1.1\r\n\r\n", b"<!DOCTYPE html>", "text/html"),
    (b"GET /style.css?v=2 HTTP/1.1\r\n\r\n", b"body {", "text/css"),
    (b"GET /logo.png HTTP/1.1\r\n\r\n", b"\x89PNG\r\n", "image/png"),
    (b"GET /noname HTTP/1.1\r\n\r\n", b"plain words", "text/plain"),
    (b"POST /cgi-bin/zem.cgi HTTP/1.1\r\n\r\n", b"  <table>", "text/html"),
    (b"POST /cgi-bin/zem.cgi HTTP/1.1\r\n\r\n", b"Saved", "text/plain"),
    (b"GET /index.html HTTP/1.1\r\n\r\n", b"HTTP/1.1 404 Not Found\r\n", None),
    (b"", b"<p>", "text/html"),
]
for request, first, kind in cases:
    head = web_forward.reply_head(request, first)
    want = b"" if kind is None else \
        f"HTTP/1.0 200 OK\r\nContent-Type: {kind}\r\nConnection: close\r\n\r\n".encode()
    check(head == want, f"head for {request[:30]!r} / {first!r}: {head!r}")

# A stand-in device: reads the request up to its blank line (and a form's body), answers with
# the reply of its path, ends its sending.
replies = {b"/index.html": b"<html><body>" + b"x" * 100000 + b"</body></html>",
           b"/cgi-bin/zem.cgi": b"Saved",
           b"/status": b"HTTP/1.0 503 Busy\r\n\r\nbusy"}
accepted = []
device = socket.create_server(("127.0.0.1", 0))


def device_loop():
    while True:
        connection, _ = device.accept()
        accepted.append(connection)
        data = b""
        while b"\r\n\r\n" not in data:
            more = connection.recv(4096)
            if not more:
                break
            data += more
        words = data.split()
        if words[:1] == [b"POST"]:
            length = int(data.split(b"Content-Length: ", 1)[1].split(b"\r\n", 1)[0])
            while len(data.split(b"\r\n\r\n", 1)[1]) < length:
                data += connection.recv(4096)
        connection.sendall(replies.get(words[1] if len(words) > 1 else b"", b"no page"))
        connection.shutdown(socket.SHUT_WR)
        connection.recv(4096)
        connection.close()


threading.Thread(target=device_loop, daemon=True).start()
web_forward.target = device.getsockname()
forward = socket.create_server(("127.0.0.1", 0))


def forward_loop():
    while True:
        client, _ = forward.accept()
        threading.Thread(target=web_forward.pump, args=(client,), daemon=True).start()


threading.Thread(target=forward_loop, daemon=True).start()
base = f"http://127.0.0.1:{forward.getsockname()[1]}"


def curl(*words):
    run = subprocess.run(["curl", "-s", "--max-time", "60", "-w", "\n%{http_code} %{content_type}", *words],
                         capture_output=True)
    body, _, said = run.stdout.rpartition(b"\n")
    return run.returncode, body, said.decode()


status, body, said = curl(base + "/index.html")
check(status == 0 and said == "200 text/html" and body == replies[b"/index.html"],
      f"curl takes the page with its type and every byte (status {status}, {said}, {len(body)} bytes)")
status, body, said = curl("--data", "Channel1_Remote_Port=20011", base + "/cgi-bin/zem.cgi")
check(status == 0 and said == "200 text/plain" and body == b"Saved",
      f"a form's reply reaches curl ({status}, {said}, {body!r})")
status, body, said = curl(base + "/status")
check(status == 0 and said.startswith("503") and body == b"busy",
      f"a reply with its own status line passes unchanged ({status}, {said}, {body!r})")

before = len(accepted)
spare = socket.create_connection(("127.0.0.1", forward.getsockname()[1]))
spare.close()
status, body, said = curl(base + "/index.html")
check(status == 0 and len(accepted) == before + 1,
      f"a connection that sends nothing does not reach the device ({len(accepted) - before} accepted)")
sys.exit(1 if failures else 0)
