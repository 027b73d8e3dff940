#!/usr/bin/python3
"""The Errors page's table of a running zem.cgi, as the page gets it.

  errors_table.py HOST LOGIN:PASSWORD
      logs in (challenge and answer, as the login page does), asks for the table
      (Get_Table_Errors) and prints one line per channel row: the column names with
      blanks and commas made "_", each as NAME=VALUE, e.g. "Ch=1 ... Slip_Cnt=0".
      Status 1 when the login or the table fails.
"""
import hashlib
import html
import re
import socket
import sys

host, credentials = sys.argv[1:3]
login_name, password = credentials.split(":", 1)


def post(body, token=None):
    head = f"POST / HTTP/1.1\r\nHost: {host}\r\nOrigin: http://{host}\r\n"
    if token:
        head += f"Cookie: Session_Token={token}\r\n"
    head += f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n\r\n"
    with socket.create_connection((host, 80), timeout=20) as s:
        s.sendall(head.encode() + body.encode())
        # the program answers and closes
        return b"".join(iter(lambda: s.recv(65536), b"")).decode("latin-1")


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


nonce = re.search(r'"Submit_Login_Challenge"\s*:\s*"([0-9a-f]{32})"', post("Submit_Login_Challenge=1"))
if not nonce:
    sys.exit("errors_table: no login challenge")
nonce = nonce.group(1)
page = post(f"Login={login_name}&Password_Code={nonce}"
            f"&Password_MD5_Code={md5(md5(password) + nonce)}&Submit_Login=1")
if "<tbody>" not in page:
    sys.exit("errors_table: login failed")

reply = post("Submit_Get_Table_Errors=1", nonce)
rows = []
for tr in re.findall(r"<tr>(.*?)</tr>", reply, re.S):
    cells = [html.unescape(re.sub(r"<[^>]*>", "", c)).strip()
             for c in re.findall(r"<t[hd][^>]*>(.*?)</t[hd]>", tr, re.S)]
    if cells:
        rows.append(cells)
head = next((r for r in rows if "Slip Cnt" in r), None)
if not head:
    sys.exit("errors_table: no Errors table in the reply")
names = [re.sub(r"[ ,]", "_", n) for n in head]
for r in rows:
    if r is not head and len(r) == len(head) and r[0].isdigit():
        print(" ".join(f"{n}={v.replace(' ', '_') or '-'}" for n, v in zip(names, r)))
