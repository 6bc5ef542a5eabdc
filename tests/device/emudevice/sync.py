"""The file service (`sync:`): STAT, SEND/DATA/DONE, RECV, LIST and QUIT."""
import struct
import time

from .state import DIRECTORIES
from .streams import Stream


SYNC_DATA_MAX = 64 * 1024
S_IFDIR, S_IFREG = 0o040000, 0o100000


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
