"""An emulated Android device on loopback, for trying and testing the programs without a phone.

It speaks the device side of adb's transport over TCP (`wire`): the CNXN handshake without AUTH,
OPEN/OKAY/WRTE/CLSE streams (`streams`), `shell:` and `exec:` with a command, `shell:`
interactive (`interactive`), `sync:` (`sync`) and the binder bridge's `abb_exec:`. It
advertises the features of a current phone that bear on what the suite asks of adb, so the
real client streams installs. Answers come from a small state (`state`) that tests read back;
every service and command line is logged exactly as received. The shell's commands (`shell`,
`commands`) include the package manager (`packages`), which judges each package with Android's
own tools as a phone's does (`judging`) and refuses what a phone refuses, with a phone's texts.

Python 3 standard library, and the tools above. Binds 127.0.0.1 only and never connects
anywhere. `python3 -m emudevice` (from tests/device) starts devices; `make device` does that.
"""
from . import commands, packages  # noqa: F401  each declares its commands as it loads
