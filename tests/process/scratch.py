"""Scratch folders: a work folder to run the programs in, beside a tools folder whose
stand-ins are named as the real tools."""
import os
import shutil
import tempfile

import processes
from target import BIN, EXE, STANDIN, WINDOWS
from wine import wine_environment


class Scratch:
    """A scratch folder holding a tools folder with stand-ins named as the real tools."""

    def __init__(self, tools=("adb", "zipalign", "java")):
        self.dir = tempfile.mkdtemp(prefix="suite-")
        self.tools = os.path.join(self.dir, ".tools")
        os.mkdir(self.tools)
        for tool in tools:
            os.symlink(os.path.abspath(STANDIN), os.path.join(self.tools, tool + EXE))
        self.work = os.path.join(self.dir, "work")
        os.mkdir(self.work)
        self.undo = []

    def on_close(self, step):
        """A step to take before the folder is removed (a mount in it to undo), last first."""
        self.undo.append(step)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def close(self):
        while self.undo:
            self.undo.pop()()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def environment(self, path=None):
        """The environment a run gets before its own additions (env)."""
        path = path if path is not None else self.tools
        return wine_environment(path) if WINDOWS else {"PATH": path, "LANG": "C.UTF-8"}

    def run(self, program, *args, stdin=b"\n", env=None, merge=False, path=None, timeout=60,
            folder=BIN, argv0=None, where="."):
        """Runs a built program (from bin/, or folder) in the work folder, or in its subfolder
        where; path is the tools' PATH. argv0, on POSIX, is the name the program is started
        under instead of its path."""
        program = os.path.join(os.path.abspath(folder), program + EXE)
        environment = self.environment(path)
        environment.update(env or {})
        return processes.run(program, args, cwd=os.path.join(self.work, where), environment=environment, stdin=stdin, merge=merge,
                             timeout=timeout, argv0=argv0, streams_in=self.dir)

    def start(self, program, *args, stdin=b"\n", env=None, merge=False, where="."):
        """A built program started in the background as run() runs it (processes.Started)."""
        environment = self.environment()
        environment.update(env or {})
        return processes.Started(os.path.join(os.path.abspath(BIN), program + EXE), args,
                                 cwd=os.path.join(self.work, where), environment=environment, stdin=stdin,
                                 merge=merge, streams_in=self.dir)


def put(root, files):
    """Makes files (bytes) and folders (None) under root; names use '/'."""
    for name, content in files.items():
        path = os.path.join(root, *name.split("/"))
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
