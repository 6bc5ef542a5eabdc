"""The device side of adb's transport over TCP (what `adb connect HOST:PORT` talks to): the
CNXN handshake without AUTH, the OPEN/OKAY/WRTE/CLSE streams and the services they open."""
import select
import socket
import struct
import sys
import threading
import time
import traceback

from .interactive import InteractiveShell
from .shell import start_command, start_service
from .state import State
from .streams import CommandShell
from .sync import Sync


A_CNXN = 0x4E584E43
A_OPEN = 0x4E45504F
A_OKAY = 0x59414B4F
A_CLSE = 0x45534C43
A_WRTE = 0x45545257
VERSION = 0x01000001
# What a current phone advertises of what the suite asks of adb: installs are streamed through
# the binder bridge (abb_exec), and `adb uninstall` runs `cmd package` (cmd).
FEATURES = ("cmd", "abb_exec")
MAX_PAYLOAD = 1024 * 1024
HEADER = struct.Struct("<6I")


class Connection(threading.Thread):
    """One transport connection from an adb server."""

    def __init__(self, device, sock):
        super().__init__(daemon=True)
        self.device, self.sock, self.state = device, sock, device.state
        self.streams = {}
        self.next_id = 1
        self.max_payload = MAX_PAYLOAD
        self.online = False
        # a stream's Work, done on a thread of its own, wakes the connection through this pair
        self.woken, self.waker = socket.socketpair()

    def wake(self):
        try:
            self.waker.send(b"\0")
        except OSError:
            pass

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
            for sock in (self.sock, self.woken, self.waker):
                try:
                    sock.close()
                except OSError:
                    pass

    def read_exact(self, count):
        data = bytearray()
        while len(data) < count:
            if self.device.stopping.is_set():
                return None
            ready = select.select([self.sock, self.woken], [], [], 0.2)[0]
            if self.woken in ready:
                self.woken.recv(4096)
            if self.sock not in ready:
                self.tick()
                continue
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
                      f"ro.product.device={props['ro.product.device']};features={','.join(FEATURES)}")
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
        kind, _, line = service.partition(":")
        if kind in ("shell", "exec") and line:
            with self.state.lock:
                self.state.commands.append(line)
            stream = CommandShell(local_id, remote_id, self, start_command(self.state, line))
        elif service == "shell:":
            stream = InteractiveShell(local_id, remote_id, self)
        elif kind == "abb_exec" and line:
            stream = CommandShell(local_id, remote_id, self, start_service(self.state, line.split("\0")))
        elif service == "sync:":
            stream = Sync(local_id, remote_id, self.state)
        else:
            self.write_message(A_CLSE, 0, remote_id)
            return
        self.streams[local_id] = stream
        self.write_message(A_OKAY, local_id, remote_id)
        if self.device.verbose:
            print(f"device: {service}", file=sys.stderr, flush=True)

    def tick(self):
        now = time.monotonic()
        for stream in list(self.streams.values()):
            stream.tick(now)
        self.flush()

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
        try:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(("127.0.0.1", port))
            self.listener.listen(8)
        except BaseException:
            self.listener.close()
            raise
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
