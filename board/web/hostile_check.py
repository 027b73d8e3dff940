#!/usr/bin/python3
"""Hostile requests against a running zem.cgi, one table, raw sockets.

  hostile_check.py HOST LOGIN:PASSWORD login
      logs in (challenge and answer, as the login page does) and prints the session token
  hostile_check.py HOST LOGIN:PASSWORD table TOKEN FOREIGN_TOKEN
      sends every row of the table; each must be refused. TOKEN is this address's session,
      FOREIGN_TOKEN one that another address logged in with. Prints "ok: ..."/"FAIL: ..." per row; the
      status is the number of failures.
  hostile_check.py HOST LOGIN:PASSWORD lockout
      run on the device itself, HOST its loopback: fills the failed-login tables as a LAN would
      (made-up names from one address, then one wrong try from each of 300 more, every address
      a loopback one of its own), then the right password from an address that never failed
      must log in, after at most the wait the device names. The status is the failures.
  hostile_check.py HOST LOGIN:PASSWORD crowd TRICKLERS
      while TRICKLERS connections each send a request a byte every 90 ms (opening a new one when
      cut) and one client reads a page slowly, a browser-like client logs in and loads pages:
      each page must be whole and answered while a trickler that came before it still waits for
      its answer (a server that takes clients one at a time answers it only after them all); the
      slow reader's page must be whole. Prints the pages' seconds; the status is the failures.
  hostile_check.py HOST - post TOKEN BODY
      posts one form with the session TOKEN and prints the reply
  hostile_check.py - - hold SOCKET COUNT SECONDS
      (inside a gateway, as an unprivileged user) holds COUNT silent connections to the local
      request server SOCKET for SECONDS, opening a new one for each that the server closes;
      prints "holding COUNT" once all are open.
  hostile_check.py - - root-status SOCKET ROUNDS
      (inside a gateway, as root, while others hold) asks for the status (code 6) ROUNDS times;
      each must be answered within 1 s. The status is the failures.
"""
import hashlib
import os
import re
import socket
import sys
import time

host, credentials, mode = sys.argv[1:4]
login_name, password = credentials.split(":", 1) if ":" in credentials else (credentials, "")


def local_server_crowded(argv):
    """The device's own programs run as root and have room on a local request server that other
    users' connections cannot take: two users' silent connections do not keep root's status
    request waiting."""
    import select
    import struct
    path = argv[0]
    if mode == "hold":
        count, seconds = int(argv[1]), float(argv[2])

        def connect():
            while True:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                try:
                    s.connect(path)
                    return s
                except OSError:
                    s.close()
                    time.sleep(0.05)
        held = [connect() for _ in range(count)]
        print(f"holding {count}", flush=True)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready = select.select(held, [], [], 0.1)[0]
            for s in ready:
                if not s.recv(4096):  # closed by the server: its place is taken again
                    held[held.index(s)] = connect()
                    s.close()
        return 0
    failures = 0
    for round in range(int(argv[1])):
        start = time.monotonic()
        reply = b""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(1.0)
            try:
                s.connect(path)
                s.sendall(struct.pack("=i", 6))
                while piece := s.recv(65536):
                    reply += piece
            except OSError:
                pass
        seconds = time.monotonic() - start
        ok = len(reply) > 4 and seconds < 1.0
        print(("ok: " if ok else "FAIL: ") + f"root's status {round + 1}: {len(reply)} bytes in {seconds:.3f} s",
              flush=True)
        failures += 0 if ok else 1
    return failures


if mode in ("hold", "root-status"):
    sys.exit(local_server_crowded(sys.argv[4:]))


def exchange(raw, trickle=0.0, timeout=10.0):
    """Sends raw bytes (a byte every `trickle` seconds when set) and reads until the close."""
    s = socket.create_connection((host, 80), timeout=timeout)
    reply = b""
    try:
        if trickle:
            for i in range(len(raw)):
                try:
                    s.sendall(raw[i:i + 1])
                except OSError:
                    break
                time.sleep(trickle)
                if i > 200:
                    break
        else:
            try:
                s.sendall(raw)
            except OSError:
                pass
        while True:
            try:
                piece = s.recv(65536)
            except (ConnectionResetError, socket.timeout):
                break
            if not piece:
                break
            reply += piece
    finally:
        s.close()
    return reply.decode("latin-1")


def post(body, token=None, origin=f"http://{host}", extra="", host_header=host):
    head = f"POST / HTTP/1.1\r\nHost: {host_header}\r\n"
    if origin:
        head += f"Origin: {origin}\r\n"
    if token:
        head += f"Cookie: Session_Token={token}\r\n"
    head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n{extra}\r\n"
    return head.encode() + body.encode()


def get(path):
    return f"GET {path} HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def login():
    reply = exchange(post("Submit_Login_Challenge=1"))
    nonce = re.search(r'"Submit_Login_Challenge"\s*:\s*"([0-9a-f]{32})"', reply)
    if not nonce:
        return None
    nonce = nonce.group(1)
    page = exchange(post(f"Login={login_name}&Password_Code={nonce}"
                         f"&Password_MD5_Code={md5(md5(password) + nonce)}&Submit_Login=1"))
    return nonce if "<tbody>" in page else None


def crowd(tricklers):
    import select
    import threading
    lock = threading.Lock()
    waits = []  # [opened, answered or None] of every trickling connection
    stop = threading.Event()
    head = post("Device_IP=10.77.0.9&Submit_Save_Device=1")

    def trickle():
        while not stop.is_set():
            entry = [time.monotonic(), None]
            with lock:
                waits.append(entry)
            try:
                with socket.create_connection((host, 80), timeout=10) as s:
                    for i in range(len(head)):
                        s.sendall(head[i:i + 1])
                        if select.select([s], [], [], 0.09)[0] or stop.is_set():
                            break
                    while s.recv(65536):
                        pass
            except OSError:
                pass
            entry[1] = time.monotonic()

    whole = exchange(get("/cgi-bin/Templates/index_template.html"))
    slow = {}

    def slow_reader():
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
        s.settimeout(30)
        s.connect((host, 80))
        s.sendall(get("/cgi-bin/Templates/index_template.html"))
        reply = b""
        try:
            while piece := s.recv(256):
                reply += piece
                time.sleep(0.05)
        except OSError:
            pass
        s.close()
        slow["reply"] = reply.decode("latin-1")

    threads = [threading.Thread(target=slow_reader)] + [threading.Thread(target=trickle) for _ in range(tricklers)]
    for t in threads:
        t.start()
    time.sleep(0.5)
    pages = [("GET /", lambda: exchange(get("/")), lambda r: "Login_Button" in r),
             ("GET /index.html", lambda: exchange(get("/index.html")), lambda r: "Login_Button" in r),
             ("GET the template", lambda: exchange(get("/cgi-bin/Templates/index_template.html")),
              lambda r: r == whole)]
    token = []

    def log_in():
        token[:] = [login() or ""]
        return token[0]
    pages.append(("login (challenge and answer)", log_in, lambda r: len(r) == 32))
    for action in ["Get_Table_Device", "Get_Table_Channels", "Config_Channels_Get", "Get_Table_Errors"]:
        pages.append((action, lambda action=action: exchange(post(f"Submit_{action}=1", token[0])),
                      lambda r: "<table" in r and "</table>" in r))
    for name, ask, check in pages:
        start = time.monotonic()
        reply = ask()
        end = time.monotonic()
        with lock:
            held = sum(1 for opened, answered in waits if opened < start and (answered is None or answered > end))
        row(f"{name}: {end - start:.3f} s, {held} trickling before it still waiting", check(reply) and held > 0,
            reply)
    stop.set()
    for t in threads:
        t.join()
    row(f"the slow reader's page ({len(slow.get('reply', ''))} bytes) is whole", slow.get("reply") == whole,
        slow.get("reply", ""))


if mode == "post":
    print(exchange(post(sys.argv[5], sys.argv[4])))
    sys.exit(0)

if mode == "login":
    token = login()
    if not token:
        print("login failed")
        sys.exit(1)
    print(token)
    sys.exit(0)

failures = 0


def row(name, ok, reply):
    global failures
    shown = reply[:60].replace("\n", " ")
    print(("ok: " if ok else "FAIL: ") + f"{name} ({shown!r})", flush=True)
    failures += 0 if ok else 1


def error_page(reply):
    return "<title>Brisa ZEM - Error</title>" in reply


def denied(reply):
    return "Access Denied" in reply


def exchange_from(source, raw):
    """exchange(), from a source address of this machine's own."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(10)
    reply = b""
    try:
        s.bind((source, 0))
        s.connect((host, 80))
        s.sendall(raw)
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            reply += piece
    except OSError:
        pass
    finally:
        s.close()
    return reply.decode("latin-1")


def login_from(source, name, secret):
    """The page a login from the source address gets, or "" without a challenge."""
    reply = exchange_from(source, post("Submit_Login_Challenge=1"))
    nonce = re.search(r'"Submit_Login_Challenge"\s*:\s*"([0-9a-f]{32})"', reply)
    if not nonce:
        return ""
    nonce = nonce.group(1)
    return exchange_from(source, post(f"Login={name}&Password_Code={nonce}"
                                      f"&Password_MD5_Code={md5(md5(secret) + nonce)}&Submit_Login=1"))


def lockout():
    """Failed-login tables filled from many addresses lock no fresh address out."""
    start = time.monotonic()
    for i in range(300):
        login_from("127.1.0.1", f"made_up{i}", "wrong")
    for i in range(300):
        login_from(f"127.2.{i // 200}.{i % 200 + 1}", login_name, "wrong")
    row(f"the tables were filled in {time.monotonic() - start:.1f} s", True, "")
    page = login_from("127.3.0.1", login_name, password)
    wait = re.search(r"try again in (\d+) s", page)
    if wait:
        row("a held-off login is told its wait", int(wait.group(1)) <= 5, page)
        time.sleep(int(wait.group(1)))
        page = login_from("127.3.0.1", login_name, password)
    row("the right password from a fresh address logs in after the attack", "<tbody>" in page, page)


def origin_table(token):
    """Origins of another port or scheme of the device's own hosts are other sites."""
    save = "Channel1_Remote_Port=5004&Submit_Config_Channels_Save=1"
    return [
        ("a channel save from another port of the device's loopback",
         post(save, token, origin="http://127.0.0.1:8080"), denied),
        ("a channel save from another port of the device's address",
         post(save, token, origin=f"http://{host}:8080"), denied),
        ("the users table for localhost's port 1", post("Submit_Get_Table_Users=1", token, origin="http://localhost:1"),
         denied),
        ("a channel save from https on the device's address", post(save, token, origin=f"https://{host}"), denied),
        ("a Referer of another port without Origin", post(save, token, origin=None,
                                                          extra=f"Referer: http://{host}:8080/index.html\r\n"), denied),
    ]


if mode == "crowd":
    crowd(int(sys.argv[4]))
    sys.exit(failures)
if mode == "lockout":
    lockout()
    sys.exit(failures)
token, foreign = sys.argv[4:6]

# The calibration: the same session's ordinary requests are served.
start = exchange(get("/"))
row("a GET of the start page is served", "Login_Button" in start, start)
reply = exchange(post("Submit_Get_Table_Device=1", token))
row("the session's table request is served", "<table" in reply, reply)

forged = os.urandom(16).hex()
table = [
    ("GET with a .. segment", get("/../../mnt/zem.cfg"), error_page),
    ("GET of a .. segment inside the root", get("/cgi-bin/../index.html"), error_page),
    ("GET without a leading /", get("index.html"), error_page),
    ("GET /cgi-bin/", get("/cgi-bin/"), error_page),
    ("GET of the users file", get("/cgi-bin/data/access.txt"), error_page),
    ("GET of the users file's temporary name", get("/cgi-bin/data/access.txt.new"), error_page),
    ("GET of the session file by a path outside the root", get("/../../zem/session.txt"), error_page),
    ("a 2 MB body", post("Device_IP=10.77.0.9&Submit_Save_Device=1&" + "x" * 2_000_000, token), error_page),
    ("no token", post("Device_IP=10.77.0.9&Submit_Save_Device=1"), denied),
    ("a forged token", post("Device_IP=10.77.0.9&Submit_Save_Device=1", forged), denied),
    ("another address's token", post("Device_IP=10.77.0.9&Submit_Save_Device=1", foreign), denied),
    ("a foreign Origin", post("Device_IP=10.77.0.9&Submit_Save_Device=1", token,
                              origin="http://10.66.0.1"), denied),
    ("a name pointed at the device, in Host and Origin alike",
     post("Device_IP=10.77.0.9&Submit_Save_Device=1", token, origin="http://evil.example", host_header="evil.example"),
     denied),
    ("a foreign Referer without Origin", post("Device_IP=10.77.0.9&Submit_Save_Device=1", token, origin=None,
                                              extra="Referer: http://10.66.0.1/index.html\r\n"), denied),
    ("Reboot with a forged token", post("Submit_Reboot=1", forged), denied),
    ("Device_IP=1.2.3.999", post("Device_IP=1.2.3.999&Submit_Save_Device=1", token),
     lambda r: "<table" in r and "1.2.3.999" not in r and "value='10.77.0.1'" in r),
    ("Channel99999999999_Enabled=1", post("Channel99999999999_Enabled=1&Submit_Config_Channels_Save=1", token),
     lambda r: "<table" in r),
]
for name, raw, check in table + origin_table(token):
    reply = exchange(raw)
    row(name, check(reply), reply)

# A client that sends a byte every 50 ms (never idle for the server's 100 ms) is cut off at
# the server's deadline; the server then serves the next client at once.
start = time.monotonic()
reply = exchange(post("Device_IP=10.77.0.9&Submit_Save_Device=1", token), trickle=0.05)
seconds = time.monotonic() - start
row(f"a trickling client is cut off after {seconds:.1f} s", seconds < 6 and "<table" not in reply, reply)
reply = exchange(get("/index.html"), timeout=3)
row("the next client is served", "Login_Button" in reply, reply)
sys.exit(failures)
