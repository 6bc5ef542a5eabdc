"""The process tests' harness in one name space, for the tests that import it from here. Each
concept has its module: target (the build under test and its platform), processes (a run and
what it wrote), scratch (scratch folders), wine, adb_server, terminal (pseudo-terminals) and
process_test (the tests' base)."""
from adb_server import RealAdbServer, debian_adb, free_port  # noqa: F401
from process_test import ProcessTest  # noqa: F401
from processes import Run, decode, encode, marker, not_found  # noqa: F401
from scratch import Scratch, put  # noqa: F401
from target import BIN, EXE, HERE, PAUSE, SEP, STANDIN, TARGET, TESTS, WINDOWS  # noqa: F401
from terminal import Terminal  # noqa: F401
from wine import (LOADER_NOISE, WINE, WINE_COMMAND, WINEPREFIX, windows_path,  # noqa: F401
                  wine_environment, without_loader_noise)
