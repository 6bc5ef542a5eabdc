"""Runs as an ordinary account: the caller's own when it is not root, else nobody (65534),
which every Debian system has, through setpriv."""
import os
import shutil
import subprocess
import tempfile

NOBODY = 65534


def ordinary_folder():
    """A scratch folder that the ordinary account owns (the caller removes it)."""
    folder = tempfile.mkdtemp(prefix="ordinary-")
    if os.geteuid() == 0:
        os.chown(folder, NOBODY, NOBODY)
    return folder


def run_as_ordinary(argv, env, **options):
    if os.geteuid() == 0:
        setpriv = shutil.which("setpriv") or "/usr/bin/setpriv"
        argv = [setpriv, f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *argv]
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=120, **options)
