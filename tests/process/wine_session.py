"""Starts and stops the Wine session that the Windows process tests share.

start: makes the prefix if needed, starts one persistent wineserver, and checks that Wine
       runs the Windows stand-in with code page 936 and text-mode line ends.
stop:  ends that wineserver and everything that runs under it.

Wine's own services write to wine.log beside the prefix: they inherit the standard error of
the call that starts them, and a pipe there would never close.
"""
import os
import subprocess
import sys
import tempfile

from target import STANDIN
from wine import WINE_COMMAND, WINEPREFIX, wine_environment

WINESERVER = os.environ.get("SUITE_WINESERVER", "wineserver")
LOG = os.path.join(os.path.dirname(os.path.abspath(WINEPREFIX)), "wine.log")


def fail(message):
    print("wine_session: " + message, file=sys.stderr)
    sys.exit(1)


def start():
    env = wine_environment()
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if not {"zh_cn.utf8", "zh_cn.utf-8"} & set(locales):
        fail("the zh_CN.UTF-8 locale is missing (scripts/install-deps.sh generates it); "
             "without it Wine's ANSI code page is not 936")
    if not os.path.exists(STANDIN):
        fail(f"no Windows build: {STANDIN} is missing (make build-windows)")
    # The server runs in the prefix, so that folder comes first; Wine fills it on its first start.
    os.makedirs(WINEPREFIX, exist_ok=True)
    with open(LOG, "ab") as log:
        # Fails only when a server for this prefix already runs, which then serves the tests.
        subprocess.run([WINESERVER, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                       timeout=60)
        # The first start makes or updates the prefix and starts Wine's services.
        subprocess.run([*WINE_COMMAND, "cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                       check=True, timeout=240)
        with tempfile.TemporaryFile() as out:
            subprocess.run([*WINE_COMMAND, STANDIN, "中文"], env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=log,
                           timeout=60)
            out.seek(0)
            said = out.read()
    expected = "<standin> [中文]\r\n".encode("gbk")
    if said != expected:
        fail(f"the Windows stand-in wrote {said!r} under Wine, not {expected!r}")
    print(f"Wine ready: prefix {WINEPREFIX}, code page 936, log {LOG}")


def stop():
    env = wine_environment()
    subprocess.run([WINESERVER, "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    subprocess.run([WINESERVER, "-w"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    print("Wine stopped")


if __name__ == "__main__":
    {"start": start, "stop": stop}.get(sys.argv[1] if len(sys.argv) > 1 else "", lambda: fail("start or stop"))()
