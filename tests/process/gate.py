"""A gate for the stand-in tools (STANDIN_GATE): each tool of a run stops after its marker line
until the test lets it go, so that a race test holds a run at the point it needs for as long as
it needs, and waits for events (a tool that has come, a line written), never for a time."""
import os
import tempfile
import time

from target import WINDOWS
from wine import windows_path

TOOLS = ("zipalign", "java", "adb")
# Long enough for any machine: a wait that ends here is a fault, not a slow run.
PATIENCE = 240


def wait_for(condition, what, timeout=PATIENCE):
    """Polls condition until it holds; fails naming what did not come."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not in {timeout} s")
        time.sleep(0.002)


class Gate:
    """A folder of the test's own in which the stand-ins of one run say where they are."""

    def __init__(self, parent):
        self.folder = tempfile.mkdtemp(prefix="gate-", dir=parent)
        # An ordinary account's run must be able to say so too.
        os.chmod(self.folder, 0o777)

    def env(self):
        return {"STANDIN_GATE": windows_path(self.folder) if WINDOWS else self.folder}

    def has_come(self, tool):
        return os.path.exists(os.path.join(self.folder, tool + ".here"))

    def waiting(self):
        """The tool held at the gate now, or None."""
        return next((t for t in TOOLS if self.has_come(t) and not self.let_through(t)), None)

    def let_through(self, tool):
        return os.path.exists(os.path.join(self.folder, tool + ".go"))

    def release(self, *tools):
        """Lets these tools go (all of them when none is named), now and when they come later."""
        for tool in tools or TOOLS:
            open(os.path.join(self.folder, tool + ".go"), "wb").close()
