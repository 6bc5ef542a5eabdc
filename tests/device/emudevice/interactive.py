"""The interactive shell (`shell:` with no command): a tiny terminal line discipline."""
from .shell import Input, start_command
from .streams import Answering


class InteractiveShell(Answering):
    """The shell with no command: a tiny terminal line discipline (echo, erase, CR as Enter).
    While a command sleeps or waits for a tool, keys typed ahead wait for the prompt; Ctrl+C
    interrupts the wait, as on a phone. A typed command gets no standard input."""

    def __init__(self, local_id, remote_id, connection):
        super().__init__(local_id, remote_id, connection)
        self.state = connection.state
        self.line = bytearray()
        self.typed_ahead = bytearray()
        self.escape = 0  # inside an escape sequence: 1 after ESC, 2 after ESC [
        self.last_cr = False
        self.dropped = 0  # answers of interrupted work still to come, which nobody waits for
        self.send(self.prompt())

    def prompt(self):
        return f"{self.state.props['ro.product.device']}:/ $ ".encode()

    def receive(self, data):
        for byte in data:
            if self.close_when_drained:
                return
            if self.busy():
                if byte == 0x03:
                    # as a terminal does on an interrupt: what was typed ahead is dropped
                    self.wake = None
                    if self.working:
                        self.working = False
                        self.dropped += 1
                    self.typed_ahead.clear()
                    self.send(b"^C\r\n" + self.prompt())
                else:
                    self.typed_ahead.append(byte)
                continue
            self.key(byte)

    def carry(self, result):
        if isinstance(result, Input):
            result = result.then(b"")
        super().carry(result)

    def tick(self, now):
        with self.worked_lock:
            dropped = min(self.dropped, len(self.worked))
            self.dropped -= dropped
            del self.worked[:dropped]
        super().tick(now)

    def answered(self, text):
        self.send(text.replace("\n", "\r\n").encode())
        self.slept()

    def slept(self):
        self.send(self.prompt())
        typed, self.typed_ahead = bytes(self.typed_ahead), bytearray()
        self.receive(typed)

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
            if len(words) == 1 or words[1].lstrip("-").isdigit():
                self.finish()  # the status goes nowhere: the legacy shell service has no channel for it
                return
            self.send(f"/system/bin/sh: exit: {words[1]}: bad number\r\n".encode() + self.prompt())
            return
        self.carry(start_command(self.state, line))
