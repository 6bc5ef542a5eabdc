"""Windows programs under Wine: the command that starts them, their environment, and a run
with its standard streams in files (wine_session.py keeps one wineserver for the whole run)."""
import os
import re
import shutil
import subprocess
import tempfile

from target import HERE

WINE = os.environ.get("SUITE_WINE") or shutil.which("wine") or "wine"
# Debian's Wine comes without its preloader, so a randomized address space now and then holds
# the range Wine must map ("failed to map the shared user data") and a process does not start.
# With randomization off (setarch -R, inherited by every process Wine starts) it never does.
WINE_COMMAND = (["setarch", "-R"] if shutil.which("setarch") else []) + [WINE]
WINEPREFIX = os.environ.get("SUITE_WINEPREFIX", os.path.join(HERE, "../../build-windows/wineprefix"))
# Wine writes menu entries and file associations into HOME and the XDG folders: those of the
# build tree beside the prefix, so that the user's own stay as they were.
WINE_HOME = os.path.join(os.path.dirname(os.path.abspath(WINEPREFIX)), "wine-home")
XDG_FOLDERS = {"XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share", "XDG_CACHE_HOME": ".cache",
               "XDG_STATE_HOME": ".local/state"}

# Under load, the Unix side of a Wine process now and then trips a glibc assertion as it exits,
# after the Windows program's own output; the line is the loader's, never a program's.
LOADER_NOISE = re.compile(rb"Inconsistency detected by ld\.so: dl-fini\.c: [^\n]*\n")


def without_loader_noise(data):
    return LOADER_NOISE.sub(b"", data)


def windows_path(path):
    """A Unix path as Wine sees it: drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_environment(path=""):
    """The environment of a program under Wine. Wine builds the Windows PATH itself and puts
    WINEPATH first; its ANSI code page follows the locale (zh_CN.UTF-8 gives 936)."""
    environment = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": WINE_HOME,
        **{name: os.path.join(WINE_HOME, folder) for name, folder in XDG_FOLDERS.items()},
        "WINEPREFIX": os.path.abspath(WINEPREFIX),
        "WINEDEBUG": "-all",
        "LANG": "zh_CN.UTF-8",
        "LC_ALL": "zh_CN.UTF-8",
        "WINEPATH": ";".join(windows_path(p) for p in path.split(":") if p),
    }
    if os.environ.get("USER"):
        environment["USER"] = os.environ["USER"]
    os.makedirs(WINE_HOME, exist_ok=True)
    return environment


def run_under_wine(program, args, cwd, environment, stdin, merge, timeout, streams_in):
    """Runs a Windows program to its end; returns its output, its error stream and its status.
    Wine's services may inherit the standard streams of the call that started them, so output
    goes to files, never pipes, and input comes from a file (a closed pipe could keep pause
    waiting); the files live in a folder made in streams_in and are removed after."""
    streams = tempfile.mkdtemp(prefix="streams-", dir=streams_in)
    names = {k: os.path.join(streams, k) for k in ("in", "out", "err")}
    with open(names["in"], "wb") as f:
        f.write(stdin)
    with open(names["in"], "rb") as i, open(names["out"], "wb") as o, open(names["err"], "wb") as e:
        proc = subprocess.run([*WINE_COMMAND, program, *args], cwd=cwd, env=environment, timeout=timeout,
                              stdin=i, stdout=o, stderr=subprocess.STDOUT if merge else e)
    with open(names["out"], "rb") as o, open(names["err"], "rb") as e:
        out, err = o.read(), e.read()
    shutil.rmtree(streams, ignore_errors=True)
    return without_loader_noise(out), without_loader_noise(err), proc.returncode
