#!/usr/bin/env python3
"""Start-up, quit and idle figures of the whole program with large configurations.

Runs the built program on Qt's offscreen platform, each time in a data folder of its own with a
generated configuration, and measures:

  start-up: the time from the start until the main loop runs with the window shown (the program's
            single-instance socket answers a "show" request only from the main loop), resident
            memory then and at its peak, threads, and the time a SIGTERM then takes to end it;
  idle:     with N DHD ECP connections linked to quiet peers on 127.0.0.1 (they accept and read,
            and never send), the CPU share of one core and the wake-ups per second (context
            switches of all the program's threads) over a window of seconds.

Every row stands beside the empty configuration measured in the same run. One command:

  bench/plant_bench.py [--program build/src/orvalix] [--idle-seconds 30] [--repeat 2]

It takes about 6 minutes with the defaults (less with --quick). Only the loopback address is used.
"""

import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

# The nineteen connection types, in registration order.
CONNECTION_TYPES = [
    "DHDECP", "Airlite", "Webstation", "EmberPlusConsumer", "MidiInput", "MidiOutput", "MQTT",
    "XMLOutput", "ProntoNetControl", "IkusNet", "DHDREST", "LWRP", "DHD2200", "K8055", "IOWarrior",
    "StreamDeckHID", "BladeACI", "HTTPClient", "Barionet",
]

WINDOW_TIMEOUT = 180.0  # s; a start that takes longer is reported as such
QUIT_TIMEOUT = 60.0     # s; then the program is killed and the quit reported as longer


def connection(index, type_id, enabled, port):
    result = {
        "ID": f"c{index:05d}",
        "Type": type_id,
        "Description": f"{type_id} {index}",
        "Group": f"Studio {index % 20}",
        "Host": "127.0.0.1",
        "Port": port,
        "Enabled": enabled,
    }
    if type_id.startswith("Midi"):
        result["DeviceIndex"] = index % 16  # as in a plant: each on a port of its own
    return result


def write_configuration(folder, connections):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "config.json").write_text(json.dumps({"Settings": {}, "Connections": connections}))


class QuietPeers:
    """A TCP listener on 127.0.0.1 that accepts every link, reads what comes and never answers."""

    def __init__(self):
        self._server = socket.create_server(("127.0.0.1", 0))
        self._server.settimeout(0.2)
        self.port = self._server.getsockname()[1]
        self._links = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        import selectors
        selector = selectors.DefaultSelector()
        selector.register(self._server, selectors.EVENT_READ)
        while not self._stop.is_set():
            for key, _ in selector.select(timeout=0.2):
                if key.fileobj is self._server:
                    try:
                        link, _ = self._server.accept()
                    except OSError:
                        continue
                    link.setblocking(False)
                    selector.register(link, selectors.EVENT_READ)
                    with self._lock:
                        self._links.append(link)
                else:
                    try:
                        data = key.fileobj.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        selector.unregister(key.fileobj)
                        key.fileobj.close()
                        with self._lock:
                            self._links.remove(key.fileobj)
        selector.close()

    def link_count(self):
        with self._lock:
            return len(self._links)

    def close(self):
        self._stop.set()
        self._thread.join()
        with self._lock:
            for link in self._links:
                link.close()
        self._server.close()


def proc_status(pid):
    values = {}
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            key, _, value = line.partition(":")
            values[key] = value.strip()
    except OSError:
        pass
    return values


def resident_mb(pid, key="VmRSS"):
    value = proc_status(pid).get(key, "0 kB").split()[0]
    return int(value) / 1024


def thread_count(pid):
    return int(proc_status(pid).get("Threads", "0"))


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def context_switches(pid):
    """Context switches so far of each of the program's threads, by thread ID."""
    switches = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        status = proc_status(f"{pid}/task/{task.name}")
        if status:
            switches[task.name] = (int(status.get("voluntary_ctxt_switches", 0))
                                   + int(status.get("nonvoluntary_ctxt_switches", 0)))
    return switches


def switches_between(before, after):
    """The switches of the threads that lived through the whole window."""
    return sum(after[task] - before[task] for task in after if task in before)


class Program:
    """One run of the program in its own data folder and runtime folder."""

    def __init__(self, program, folder):
        self.runtime = folder / "runtime"
        self.runtime.mkdir(mode=0o700, parents=True, exist_ok=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(self.runtime))
        self.socket_path = str(self.runtime / f"com.tessaline.orvaleth-{os.getuid()}")
        self.started = time.monotonic()
        self.process = subprocess.Popen([program, "-rootfolder", str(folder / "data")], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_for_window(self):
        """Seconds until the main loop answered the show request; None when it did not in time."""
        deadline = self.started + WINDOW_TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as link:
                    link.connect(self.socket_path)
                    link.sendall(b"show\n")
                    link.settimeout(max(0.1, deadline - time.monotonic()))
                    if link.recv(1) == b"":  # the program read the request and closed the link
                        return time.monotonic() - self.started
            except (FileNotFoundError, ConnectionRefusedError, socket.timeout, OSError):
                time.sleep(0.01)
        return None

    def quit(self):
        """Seconds from SIGTERM to the end; None (and killed) when it took longer than allowed."""
        sent = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(QUIT_TIMEOUT)
            return time.monotonic() - sent
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def seconds_text(value, limit):
    return f"> {limit:.0f} s" if value is None else f"{value:.2f} s"


def startup_cases(quick):
    cases = [
        ("empty", []),
        ("200 DHD ECP, disabled", [connection(i, "DHDECP", False, 2008) for i in range(200)]),
        ("200 DHD ECP, enabled, linked to quiet peers", "enabled-200"),
    ]
    if not quick:
        mixed = [connection(i, CONNECTION_TYPES[i % len(CONNECTION_TYPES)], False, 1) for i in range(5000)]
        cases.append(("5,000 of all 19 types, disabled", mixed))
    return cases


def measure_startup(program, work, name, connections, peers):
    if connections == "enabled-200":
        connections = [connection(i, "DHDECP", True, peers.port) for i in range(200)]
    folder = Path(tempfile.mkdtemp(dir=work))
    write_configuration(folder / "data", connections)
    run = Program(program, folder)
    window = run.wait_for_window()
    row = {"case": name, "window": window}
    if window is not None:
        row["rss"] = resident_mb(run.process.pid)
        row["peak"] = resident_mb(run.process.pid, "VmHWM")
        row["threads"] = thread_count(run.process.pid)
    row["quit"] = run.quit()
    return row


def measure_idle(program, work, count, seconds, peers):
    folder = Path(tempfile.mkdtemp(dir=work))
    write_configuration(folder / "data", [connection(i, "DHDECP", True, peers.port) for i in range(count)])
    before_links = peers.link_count()
    run = Program(program, folder)
    row = {"count": count, "window": run.wait_for_window()}
    deadline = time.monotonic() + 60
    while peers.link_count() - before_links < count and time.monotonic() < deadline:
        time.sleep(0.1)
    row["linked"] = peers.link_count() - before_links
    time.sleep(3)  # the start's own work settles
    pid = run.process.pid
    cpu0, switches0, t0 = cpu_seconds(pid), context_switches(pid), time.monotonic()
    time.sleep(seconds)
    cpu1, switches1, t1 = cpu_seconds(pid), context_switches(pid), time.monotonic()
    row["cpu"] = 100 * (cpu1 - cpu0) / (t1 - t0)
    row["wakeups"] = switches_between(switches0, switches1) / (t1 - t0)
    row["threads"] = thread_count(pid)
    row["quit"] = run.quit()
    while peers.link_count() > before_links and time.monotonic() < deadline + 10:
        time.sleep(0.1)
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = Path(__file__).resolve().parent.parent
    parser.add_argument("--program", default=str(root / "build/src/orvalix"))
    parser.add_argument("--repeat", type=int, default=2, help="runs of each start-up case")
    parser.add_argument("--idle-seconds", type=float, default=30, help="length of each idle measure")
    parser.add_argument("--quick", action="store_true", help="no 5,000 case, 10 s idle windows")
    parser.add_argument("--only", choices=["startup", "idle"], help="one table only")
    args = parser.parse_args()
    if args.quick:
        args.idle_seconds = min(args.idle_seconds, 10)

    began = time.monotonic()
    peers = QuietPeers()
    with tempfile.TemporaryDirectory(prefix="plant-bench-") as work:
        if args.only != "idle":
            print("Start-up (offscreen platform); the first row is the baseline of this run.")
            print("| configuration | first window | resident at the window | peak resident | threads | quit after SIGTERM |")
            print("|---|---|---|---|---|---|")
            for name, connections in startup_cases(args.quick):
                for _ in range(args.repeat):
                    row = measure_startup(args.program, work, name, connections, peers)
                    memory = (f"{row['rss']:.0f} MB", f"{row['peak']:.0f} MB", str(row["threads"])) \
                        if row["window"] is not None else ("-", "-", "-")
                    print(f"| {name} | {seconds_text(row['window'], WINDOW_TIMEOUT)} | {memory[0]} | {memory[1]} "
                          f"| {memory[2]} | {seconds_text(row['quit'], QUIT_TIMEOUT)} |", flush=True)
        if args.only != "startup":
            print()
            print(f"Idle with DHD ECP connections linked to quiet peers, over {args.idle_seconds:.0f} s; "
                  "the first row is the baseline of this run.")
            print("| connections | linked | CPU share of one core | wake-ups per second | threads |")
            print("|---|---|---|---|---|")
            for count in (0, 10, 50, 200):
                row = measure_idle(args.program, work, count, args.idle_seconds, peers)
                print(f"| {count} | {row['linked']} | {row['cpu']:.2f} % | {row['wakeups']:.0f} | {row['threads']} |",
                      flush=True)
    peers.close()
    print(f"\nTook {time.monotonic() - began:.0f} s.")


if __name__ == "__main__":
    sys.exit(main())
