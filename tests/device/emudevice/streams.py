"""The streams of a connection: a service's output waits for the host's acknowledgement; a
command's answer is carried out as it says (text, Sleep, Input, Work)."""
import threading
import time
import traceback

from .shell import Input, Sleep, Work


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

    def tick(self, now):
        """Time has passed: a stream that waits for a moment goes on once it has come."""


class Answering(Stream):
    """A stream that carries out a command's answer: text goes out (answered), a Sleep waits
    (slept), Input takes the stream's data as the command's standard input, Work runs on a
    thread and wakes the connection when its text is there."""

    def __init__(self, local_id, remote_id, connection):
        super().__init__(local_id, remote_id)
        self.connection = connection
        self.wake = None  # while a command sleeps: when it ends
        self.reading = None  # (Input, what came of it so far) while the command reads its input
        self.working = False  # a Work runs
        self.worked = []  # its text, once it is there
        self.worked_lock = threading.Lock()

    def busy(self):
        return self.wake is not None or self.reading is not None or self.working

    def carry(self, result):
        if isinstance(result, Sleep):
            self.wake = time.monotonic() + result.seconds
        elif isinstance(result, Input):
            self.reading = (result, bytearray())
            self.take_input(b"")
        elif isinstance(result, Work):
            self.working = True
            threading.Thread(target=self.work, args=(result,), daemon=True).start()
        else:
            self.answered(result)

    def work(self, job):
        try:
            text = job.run()
        except Exception:  # a fault of the device itself: kept for the tests to report
            self.connection.device.errors.append(traceback.format_exc())
            text = ""
        with self.worked_lock:
            self.worked.append(text)
        self.connection.wake()

    def take_input(self, data):
        wanted, got = self.reading
        got += data
        if len(got) >= wanted.count:
            self.reading = None
            self.carry(wanted.then(bytes(got[:wanted.count])))

    def receive(self, data):
        if self.reading is not None:
            self.take_input(data)

    def tick(self, now):
        with self.worked_lock:
            done, self.worked = self.worked, []
        for text in done:
            self.working = False
            self.carry(text)
        if self.wake is not None and now >= self.wake:
            self.wake = None
            self.slept()

    def answered(self, text):
        self.send(text.encode())
        self.finish()

    def slept(self):
        self.finish()


class CommandShell(Answering):
    """A command given with the service (`shell:CMD`, `exec:CMD`, `abb_exec:`): its answer, then
    the stream closes. The host's data is the command's standard input."""

    def __init__(self, local_id, remote_id, connection, result):
        super().__init__(local_id, remote_id, connection)
        self.carry(result)
