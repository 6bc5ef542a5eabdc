"""An emulated Android device on loopback, for trying and testing the programs without a phone.

It speaks the device side of adb's transport over TCP (what `adb connect HOST:PORT` talks to):
the CNXN handshake without AUTH, OPEN/OKAY/WRTE/CLSE streams, `shell:` with a command or
interactive, and `sync:` (STAT, SEND/DATA/DONE, RECV, QUIT). It advertises no features, so the
real client falls back to those legacy services. Answers come from a small state that tests
read back; every service and command line is logged exactly as received.

Python 3 standard library only. Binds 127.0.0.1 only and never connects anywhere.
"""
import argparse
import shlex
import signal
import socket
import struct
import sys
import threading
import time
import traceback

A_CNXN = 0x4E584E43
A_OPEN = 0x4E45504F
A_OKAY = 0x59414B4F
A_CLSE = 0x45534C43
A_WRTE = 0x45545257

VERSION = 0x01000001
MAX_PAYLOAD = 1024 * 1024
SYNC_DATA_MAX = 64 * 1024
HEADER = struct.Struct("<6I")

CPUINFO = """processor\t: 0
model name\t: Loopback Virtual CPU
BogoMIPS\t: 38.40
Features\t: fp asimd evtstrm
CPU architecture: 8

processor\t: 1
model name\t: Loopback Virtual CPU
BogoMIPS\t: 38.40
Features\t: fp asimd evtstrm
CPU architecture: 8

Hardware\t: Loopback Board
"""

MEMINFO = """MemTotal:        3915804 kB
MemFree:          212456 kB
MemAvailable:    1789012 kB
Buffers:           40872 kB
Cached:          1603344 kB
SwapTotal:       1048572 kB
SwapFree:         930300 kB
"""

DF = """Filesystem      1K-blocks    Used Available Use% Mounted on
/dev/root         2539312 2524908     14404 100% /
tmpfs             1957900     876   1957024   1% /dev
/dev/block/dm-4 116768236 8264824 108372340   8% /data
"""

BATTERY_TEMPLATE = """Current Battery Service state:
  AC powered: {ac}
  USB powered: false
  Wireless powered: false
  Max charging current: 0
  Max charging voltage: 0
  Charge counter: 0
  status: {status}
  health: 2
  present: true
  level: {level}
  scale: 100
  voltage: 4123
  temperature: 265
  technology: Li-ion
"""

DIRECTORIES = {"/", "/data", "/data/local", "/data/local/tmp", "/sdcard", "/system", "/proc"}
S_IFDIR, S_IFREG = 0o040000, 0o100000


class State:
    """What the device knows and what it was told. Read it back under `lock`."""

    def __init__(self):
        self.lock = threading.Lock()
        self.props = {
            "ro.product.model": "Loopback 7",
            "ro.product.manufacturer": "Emulated Devices",
            "ro.product.name": "loopback_phone",
            "ro.product.device": "loopback",
            "ro.build.version.release": "11",
            "ro.build.version.sdk": "30",
        }
        self.physical_size = "1080x2340"
        self.override_size = None
        self.physical_density = "440"
        self.override_density = None
        self.battery = {"level": 76, "status": 2, "ac": "true"}
        self.files = {"/proc/cpuinfo": CPUINFO.encode(), "/proc/meminfo": MEMINFO.encode()}
        self.services = []   # every OPEN destination, as received
        self.commands = []   # every shell command line: from `shell:CMD` and typed interactively
        self.sync_requests = []  # each sync request: its id and, where it has one, its path
        self.ime_events = []  # ("enable" | "set", identifier), in order
        self.installed = []  # (path, bytes) of each `pm install` that succeeded
        self.connections = 0

    def snapshot(self):
        with self.lock:
            return {
                "services": list(self.services), "commands": list(self.commands),
                "sync_requests": list(self.sync_requests),
                "ime_events": list(self.ime_events), "installed": list(self.installed),
                "size": self.override_size or self.physical_size,
                "density": self.override_density or self.physical_density,
                "connections": self.connections, "files": dict(self.files),
            }


def run_command(state, line):
    """Runs one device shell command line; returns its output text."""
    try:
        words = [w for w in shlex.split(line) if not w.startswith(("<", ">", "2>"))]
    except ValueError:
        return "/system/bin/sh: syntax error: unterminated quoted string\n"
    if not words:
        return ""
    name, args = words[0], words[1:]
    with state.lock:
        handler = COMMANDS.get(name)
        if handler is None:
            return f"/system/bin/sh: {name}: inaccessible or not found\n"
        return handler(state, args)


def cmd_getprop(state, args):
    if not args:
        return "".join(f"[{k}]: [{v}]\n" for k, v in sorted(state.props.items()))
    return state.props.get(args[0], args[1] if len(args) > 1 else "") + "\n"


def cmd_cat(state, args):
    out = []
    for path in args:
        data = state.files.get(path)
        out.append(data.decode("utf-8", "replace") if data is not None
                   else f"cat: {path}: No such file or directory\n")
    return "".join(out)


def cmd_df(state, args):
    return DF


def _wm_setting(state, args, what, physical, override, valid):
    if not args:
        text = f"Physical {what}: {getattr(state, physical)}\n"
        if getattr(state, override):
            text += f"Override {what}: {getattr(state, override)}\n"
        return text
    if args[0] == "reset":
        setattr(state, override, None)
        return ""
    if not valid(args[0]):
        return f"Error: bad {what} {args[0]}\n"
    setattr(state, override, args[0])
    return ""


def _is_size(text):
    w, x, h = text.partition("x")
    return x == "x" and w.isdigit() and h.isdigit() and int(w) > 0 and int(h) > 0


def cmd_wm(state, args):
    if args[:1] == ["size"]:
        return _wm_setting(state, args[1:], "size", "physical_size", "override_size", _is_size)
    if args[:1] == ["density"]:
        return _wm_setting(state, args[1:], "density", "physical_density", "override_density",
                           lambda t: t.isdigit() and int(t) > 0)
    return "usage: wm [size|density] [reset|VALUE]\n"


def cmd_dumpsys(state, args):
    if args == ["battery"]:
        return BATTERY_TEMPLATE.format(**state.battery)
    return f"Can't find service: {args[0] if args else ''}\n"


def cmd_ime(state, args):
    if len(args) == 2 and args[0] in ("enable", "set"):
        state.ime_events.append((args[0], args[1]))
        if args[0] == "enable":
            return f"Input method {args[1]}: now enabled\n"
        return f"Input method {args[1]} selected\n"
    return "usage: ime [enable|set] ID\n"


def cmd_pm(state, args):
    if args[:1] != ["install"] or len(args) < 2:
        return "usage: pm install [-t] PATH\n"
    path = args[-1]
    data = state.files.get(path)
    if data is None:
        return f"Failure [INSTALL_FAILED_INVALID_URI: Unable to open file: {path}]\n"
    if not data.startswith(b"PK\x03\x04"):
        return "Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse APK]\n"
    state.installed.append((path, data))
    return "Success\n"


def cmd_rm(state, args):
    out = []
    for path in (a for a in args if not a.startswith("-")):
        if state.files.pop(path, None) is None and "-f" not in args:
            out.append(f"rm: {path}: No such file or directory\n")
    return "".join(out)


def cmd_echo(state, args):
    return " ".join(args) + "\n"


COMMANDS = {"getprop": cmd_getprop, "cat": cmd_cat, "df": cmd_df, "wm": cmd_wm,
            "dumpsys": cmd_dumpsys, "ime": cmd_ime, "pm": cmd_pm, "rm": cmd_rm, "echo": cmd_echo}


class Stream:
    """One open service: output waits in `pending` until the host has acknowledged the last WRTE."""

    def __init__(self, local_id, remote_id):
        self.local_id, self.remote_id = local_id, remote_id
        self.pending = bytearray()
        self.awaiting_okay = False
        self.close_when_drained = False
        self.closed = False

    def receive(self, data):
        """Host data for this stream."""

    def send(self, data):
        self.pending += data

    def finish(self):
        self.close_when_drained = True


class CommandShell(Stream):
    def __init__(self, local_id, remote_id, state, line):
        super().__init__(local_id, remote_id)
        self.send(run_command(state, line).encode())
        self.finish()


class InteractiveShell(Stream):
    """The shell with no command: a tiny terminal line discipline (echo, erase, CR as Enter)."""

    def __init__(self, local_id, remote_id, state):
        super().__init__(local_id, remote_id)
        self.state = state
        self.line = bytearray()
        self.escape = 0  # inside an escape sequence: 1 after ESC, 2 after ESC [
        self.last_cr = False
        self.send(self.prompt())

    def prompt(self):
        return f"{self.state.props['ro.product.device']}:/ $ ".encode()

    def receive(self, data):
        for byte in data:
            if self.close_when_drained:
                return
            self.key(byte)

    def key(self, byte):
        if self.escape == 1:
            self.escape = 2 if byte == 0x5B else 0
            return
        if self.escape == 2:
            if 0x40 <= byte <= 0x7E:
                self.escape = 0
            return
        was_cr, self.last_cr = self.last_cr, byte == 0x0D
        if byte == 0x1B:
            self.escape = 1
        elif byte == 0x0A and was_cr:
            pass
        elif byte in (0x0D, 0x0A):
            self.send(b"\r\n")
            self.enter(self.line.decode("utf-8", "surrogateescape"))
            self.line.clear()
        elif byte in (0x7F, 0x08):
            if self.line:
                del self.line[-1]
                while self.line and (self.line[-1] & 0xC0) == 0x80:
                    del self.line[-1]
                if self.line and self.line[-1] >= 0xC0:
                    del self.line[-1]
                self.send(b"\b \b")
        elif byte == 0x03:
            self.line.clear()
            self.send(b"^C\r\n" + self.prompt())
        elif byte == 0x04:
            if not self.line:
                self.finish()
        elif byte == 0x15:
            self.send(b"\b \b" * len(self.line.decode("utf-8", "replace")))
            self.line.clear()
        elif byte >= 0x20 or byte == 0x09:
            self.line.append(byte)
            self.send(bytes([byte]))

    def enter(self, line):
        with self.state.lock:
            self.state.commands.append(line)
        words = line.split()
        if words[:1] == ["exit"]:
            self.finish()
            return
        output = run_command(self.state, line)
        self.send(output.replace("\n", "\r\n").encode() + self.prompt())


class Sync(Stream):
    """The file service: requests are an id and a little-endian length, then that many bytes."""

    def __init__(self, local_id, remote_id, state):
        super().__init__(local_id, remote_id)
        self.state = state
        self.buffer = bytearray()
        self.receiving = None  # (path, bytearray) while a SEND is under way

    def reply(self, ident, value=0, data=b""):
        self.send(ident + struct.pack("<I", value) + data)

    def fail(self, message):
        self.reply(b"FAIL", len(message.encode()), message.encode())

    def receive(self, data):
        self.buffer += data
        while len(self.buffer) >= 8 and not self.close_when_drained:
            ident, length = bytes(self.buffer[:4]), struct.unpack("<I", self.buffer[4:8])[0]
            has_payload = ident not in (b"DONE", b"QUIT")  # their length field is a value
            if has_payload and length > SYNC_DATA_MAX:
                self.fail(f"sync request too long: {length}")
                self.finish()
                return
            need = 8 + (length if has_payload else 0)
            if len(self.buffer) < need:
                return
            payload = bytes(self.buffer[8:need])
            del self.buffer[:need]
            self.request(ident, length, payload)

    def request(self, ident, length, payload):
        with self.state.lock:
            self.state.sync_requests.append(ident.decode("ascii", "replace")
                                       + (f" {payload.decode('utf-8', 'surrogateescape')}"
                                          if ident in (b"STAT", b"SEND", b"RECV", b"LIST") else ""))
        if ident == b"STAT":
            self.send(b"STAT" + struct.pack("<3I", *self.stat(payload.decode("utf-8", "surrogateescape"))))
        elif ident == b"SEND":
            target = payload.decode("utf-8", "surrogateescape")
            path = target.rpartition(",")[0] if "," in target else target
            self.receiving = (path, bytearray())
        elif ident == b"DATA" and self.receiving is not None:
            self.receiving[1].extend(payload)
        elif ident == b"DONE" and self.receiving is not None:
            path, data = self.receiving
            self.receiving = None
            with self.state.lock:
                self.state.files[path] = bytes(data)
            self.reply(b"OKAY")
        elif ident == b"RECV":
            path = payload.decode("utf-8", "surrogateescape")
            with self.state.lock:
                data = self.state.files.get(path)
            if data is None:
                self.fail(f"remote object '{path}' does not exist")
            else:
                for at in range(0, len(data), SYNC_DATA_MAX):
                    chunk = data[at:at + SYNC_DATA_MAX]
                    self.reply(b"DATA", len(chunk), chunk)
                self.reply(b"DONE")
        elif ident == b"LIST":
            self.reply(b"DONE", 0, b"\0" * 12)
        elif ident == b"QUIT":
            self.finish()
        else:
            self.fail(f"unknown sync request {ident!r}")
            self.finish()

    def stat(self, path):
        now = int(time.time())
        path = path.rstrip("/") or "/"
        with self.state.lock:
            data = self.state.files.get(path)
        if path in DIRECTORIES:
            return S_IFDIR | 0o771, 4096, now
        if data is not None:
            return S_IFREG | 0o644, len(data), now
        return 0, 0, 0


class Connection(threading.Thread):
    """One transport connection from an adb server."""

    def __init__(self, device, sock):
        super().__init__(daemon=True)
        self.device, self.sock, self.state = device, sock, device.state
        self.streams = {}
        self.next_id = 1
        self.max_payload = MAX_PAYLOAD
        self.online = False

    def run(self):
        try:
            while not self.device.stopping.is_set():
                message = self.read_message()
                if message is None:
                    break
                self.handle(*message)
                self.flush()
        except OSError:
            pass
        except Exception:  # a fault of the device itself: kept for the tests to report
            self.device.errors.append(traceback.format_exc())
        finally:
            try:
                self.sock.close()
            except OSError:
                pass

    def read_exact(self, count):
        data = bytearray()
        while len(data) < count:
            if self.device.stopping.is_set():
                return None
            try:
                chunk = self.sock.recv(count - len(data))
            except socket.timeout:
                continue
            if not chunk:
                return None
            data += chunk
        return bytes(data)

    def read_message(self):
        header = self.read_exact(HEADER.size)
        if header is None:
            return None
        command, arg0, arg1, length, _check, magic = HEADER.unpack(header)
        if magic != command ^ 0xFFFFFFFF or length > MAX_PAYLOAD:
            return None
        data = self.read_exact(length) if length else b""
        if data is None:
            return None
        return command, arg0, arg1, data

    def write_message(self, command, arg0, arg1, data=b""):
        header = HEADER.pack(command, arg0, arg1, len(data), sum(data) & 0xFFFFFFFF,
                             command ^ 0xFFFFFFFF)
        self.sock.sendall(header + data)

    def handle(self, command, arg0, arg1, data):
        if command == A_CNXN:
            self.max_payload = min(arg1, MAX_PAYLOAD) or MAX_PAYLOAD
            props = self.state.props
            banner = (f"device::ro.product.name={props['ro.product.name']};"
                      f"ro.product.model={props['ro.product.model']};"
                      f"ro.product.device={props['ro.product.device']};features=")
            self.write_message(A_CNXN, min(arg0, VERSION), self.max_payload, banner.encode())
            self.online = True
        elif not self.online:
            return
        elif command == A_OPEN:
            self.open(arg0, data.rstrip(b"\0").decode("utf-8", "surrogateescape"))
        elif command == A_OKAY:
            stream = self.streams.get(arg1)
            if stream is not None:
                stream.awaiting_okay = False
        elif command == A_WRTE:
            stream = self.streams.get(arg1)
            if stream is not None:
                self.write_message(A_OKAY, stream.local_id, stream.remote_id)
                stream.receive(data)
        elif command == A_CLSE:
            stream = self.streams.pop(arg1, None)
            if stream is not None:
                stream.closed = True

    def open(self, remote_id, service):
        with self.state.lock:
            self.state.services.append(service)
        local_id = self.next_id
        self.next_id += 1
        if service.startswith("shell:"):
            line = service[len("shell:"):]
            if line:
                with self.state.lock:
                    self.state.commands.append(line)
                stream = CommandShell(local_id, remote_id, self.state, line)
            else:
                stream = InteractiveShell(local_id, remote_id, self.state)
        elif service == "sync:":
            stream = Sync(local_id, remote_id, self.state)
        else:
            self.write_message(A_CLSE, 0, remote_id)
            return
        self.streams[local_id] = stream
        self.write_message(A_OKAY, local_id, remote_id)
        if self.device.verbose:
            print(f"device: {service}", file=sys.stderr, flush=True)

    def flush(self):
        """Sends what each stream has, one WRTE at a time as the host acknowledges them."""
        for stream in list(self.streams.values()):
            if stream.awaiting_okay:
                continue
            if stream.pending:
                chunk = bytes(stream.pending[:self.max_payload])
                del stream.pending[:len(chunk)]
                self.write_message(A_WRTE, stream.local_id, stream.remote_id, chunk)
                stream.awaiting_okay = True
            elif stream.close_when_drained:
                self.write_message(A_CLSE, stream.local_id, stream.remote_id)
                del self.streams[stream.local_id]


class Device:
    """Listens on 127.0.0.1; serves each adb connection on a thread; stops after `lifetime` seconds."""

    def __init__(self, port=0, lifetime=120.0, verbose=False):
        self.state = State()
        self.verbose = verbose
        self.stopping = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.serial = f"127.0.0.1:{self.port}"
        self.deadline = time.monotonic() + lifetime
        self.connections = []
        self.errors = []
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def serve(self):
        try:
            while not self.stopping.is_set() and time.monotonic() < self.deadline:
                try:
                    sock, _ = self.listener.accept()
                except socket.timeout:
                    continue
                except OSError:
                    break
                sock.settimeout(0.2)
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                with self.state.lock:
                    self.state.connections += 1
                connection = Connection(self, sock)
                self.connections.append(connection)
                connection.start()
        finally:
            self.stopping.set()
            self.listener.close()

    def stop(self):
        self.stopping.set()
        if self.thread.is_alive():
            self.thread.join(timeout=5)
        for connection in self.connections:
            connection.join(timeout=5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main(argv=None):
    parser = argparse.ArgumentParser(description="An emulated Android device on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: any free one)")
    parser.add_argument("--lifetime", type=float, default=8 * 3600,
                        help="seconds until the device stops by itself (default: 8 hours)")
    parser.add_argument("--verbose", action="store_true", help="show every service opened")
    args = parser.parse_args(argv)
    device = Device(args.port, args.lifetime, args.verbose).start()
    print(f"device listening on 127.0.0.1:{device.port}", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: device.stopping.set())
    try:
        while not device.stopping.wait(0.5):
            pass
    except KeyboardInterrupt:
        pass
    device.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
