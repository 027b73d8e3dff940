#!/usr/bin/python3
"""The run screen against two stand-in simulators' control sockets (status answers of the
simulator's form, channels counted from 0): at 80x24 with 8 channels every row fits the width, the
top rows (time and the run's state folder, web login, commands) come first in every frame, channels
are numbered from 1, the jitter buffer is shown in ms, and a legend says what they are and where
the slip buffer should sit; the slip buffer's mean is that of the last 5 s of board time, so a sink
that moved after a long steady run shows where it sits now; a slip that comes while the screen runs shows with the board time it was seen
at; a channel's alarms show on its row; a gateway row too wide for the terminal (a long run with
loss) is wrapped between its fields; with 32 channels the rows that do not fit are counted, not
scrolled."""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
# the alarm inputs raised, by channel (from 0)
ALARMS = {1: "LOS", 3: "LOS,AIS,LOF,LOMF,RAI,MRAI,10E3"}
failures = 0


def check(ok, text):
    global failures
    print(("ok: " if ok else "FAIL: ") + text, flush=True)
    failures += not ok


class Simulator:
    def __init__(self, path, channels):
        self.channels = channels
        self.slips = 0
        self.received, self.dropped = 1, 0
        self.board_ns = 5_000_000_000
        # channel 2 (from 0): a long run steady at 128 octets, then each second at level
        self.level = 128
        self.level_sum, self.level_samples = 128 * 1_000_000, 1_000_000
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.s.bind(path)
        self.s.listen(8)
        threading.Thread(target=self.loop, daemon=True).start()

    def loop(self):
        while True:
            c, _ = self.s.accept()
            if c.recv(512) == b"status":
                self.board_ns += 1_000_000_000
                self.level_sum += self.level * 1000
                self.level_samples += 1000
                text = "ok\n" + "".join(
                    f"ch={ch} link=1 fill={2048 + ch} prbs=on source_ppm=30 sink_ppm=-20 sync=1 bits=100 "
                    f"errors={3 if ch == 2 else 0} losses=0 syncs=1 slips={self.slips if ch == 0 else 0} line_idle=0 "
                    f"out_of_seq=0 retr_req_out=0 retr_req_in=0 retr_resp_out=0 retr_resp_in=0 retr_err=0 "
                    f"level_sum={self.level_sum if ch == 1 else 1280} "
                    f"level_samples={self.level_samples if ch == 1 else 10} alarms={ALARMS.get(ch, '-')}\n"
                    for ch in range(self.channels)) + \
                    f"rx_tdm={self.received} dropped={self.dropped} late=0 watchdog_kicks=0 " \
                    f"board_ns={self.board_ns} peer=linked\n"
                c.send(text.encode())
            c.close()


def frames(state, channels, seconds, after=None):
    os.makedirs(f"{state}/a", exist_ok=True)
    os.makedirs(f"{state}/b", exist_ok=True)
    sims = [Simulator(f"{state}/{g}/control", channels) for g in "ab"]
    env = dict(os.environ, COLUMNS="80", LINES="24")
    screen = subprocess.Popen([sys.executable, f"{here}/sandbox-screen", "--state", state,
                               "--web", "http://127.0.0.1:8080/", "--password", "0123456789ab"],
                              stdout=subprocess.PIPE, env=env)
    got = b""
    os.set_blocking(screen.stdout.fileno(), False)
    # by frames counted, not by time: each frame begins with the cursor's return home
    while got.count(b"\x1b[H") < seconds + 2:
        chunk = screen.stdout.read()
        if chunk:
            got += chunk
        if after and got.count(b"\x1b[H") == 3:
            after(sims)
            after = None
        time.sleep(0.05)
    screen.terminate()
    screen.wait()
    for s in sims:
        s.s.close()
    return [f for f in got.decode().split("\x1b[H")[1:] if f.strip()]


def rows(frame):
    return [l.replace("\x1b[K", "").replace("\x1b[J", "").replace("\x1b[2J", "") for l in frame.split("\n")]


with tempfile.TemporaryDirectory() as state:
    started = time.monotonic()
    def moved(sims):
        sims[0].slips = 2
        sims[0].level = 200

    # 6 s after the move: the last 5 s of board time hold only the new level
    shown = frames(state, 8, 9, after=moved)
    every = rows(shown[-1])
    check(all(len(r) < 80 for f in shown for r in rows(f)) and all(len(rows(f)) <= 24 for f in shown),
          f"every frame fits 80x24 ({max(len(rows(f)) for f in shown)} rows)")
    check(all(rows(f)[0].endswith("Ctrl-C stops the run") and "board " in rows(f)[0] and
              f"state {os.path.realpath(state)} " in rows(f)[0] and
              "password 0123456789ab" in rows(f)[1] and "board/sandbox-console a" in rows(f)[2] for f in shown),
          f"the top rows stay at the top: {every[:3]}")
    legend = [r for r in every if r.startswith("jitter:")]
    check(len(legend) == 1 and "slip" in legend[0] and "256" in legend[0] and "5 s" in legend[0] and
          "healthy 64-192" in legend[0] and len(legend[0]) < 80, f"a legend of the figures and the slip buffer's band: {legend}")
    channel_rows = [r for r in every if r[:3].strip().isdigit()]
    check([int(r[:3]) for r in channel_rows] == list(range(1, 9)) * 2,
          f"channels numbered 1 to 8 for each gateway ({[r[:3] for r in channel_rows]})")
    first = channel_rows[0].split()
    check(first[2:4] == ["8.0ms", "128.0"], f"fill in ms, mean slip buffer fill in octets: {channel_rows[0]!r}")
    check(first[6] == "2" and first[7].count(":") == 2 and not first[7].startswith("<"),
          f"a slip seen while the screen runs shows its board time: {channel_rows[0]!r}")
    second = channel_rows[1].split()
    check(second[3] == "200.0", f"the slip buffer's mean is that of the last 5 s (200), not since the start: {channel_rows[1]!r}")
    third = channel_rows[2].split()
    check(third[8] == "3" and third[9].startswith("<0:00:"),
          f"errors from before the screen's start are marked so: {channel_rows[2]!r}")
    alarms = [r.split()[-1] for r in channel_rows[:4]]
    check(alarms[0] == "-" and alarms[1] == "LOS" and alarms[2] == "-" and alarms[3].startswith("LOS,AIS") and
          alarms[3][-2] == "+", f"each channel's alarms on its row, the ones that do not fit counted: {alarms}")
with tempfile.TemporaryDirectory() as state:
    def long_run(sims):
        # a long run with loss: the gateway row is wider than the terminal
        sims[0].received, sims[0].dropped = 123456789012, 3456789012

    shown = frames(state, 32, 3, after=long_run)
    last = rows(shown[-1])
    check(len(last) <= 24 and sum("more channels" in r for r in last) == 2 and all(len(r) < 80 for r in last),
          f"32 channels: the rows that do not fit are counted ({len(last)} rows)")
    head = [i for i, r in enumerate(last) if r.startswith("gateway a ")]
    wrapped = last[head[0]:head[0] + 3] if head else []
    check(len(wrapped) == 3 and wrapped[1].startswith("   ") and wrapped[2][:3].strip().isdigit() and
          all(f in " ".join(wrapped[:2]) for f in ("received 123456789012,", "dropped 3456789012,", "late 0")),
          f"a gateway row wider than the terminal is wrapped between its fields: {wrapped[:2]}")
sys.exit(1 if failures else 0)
