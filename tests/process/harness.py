"""The process tests' harness in one name space, for the tests that import it from here. Each
concept has its module: target (the build under test and its platform), processes (a run and
what it wrote), scratch (scratch folders), wine, adb_server, terminal (pseudo-terminals) and
process_test (the tests' base)."""
from adb_server import RealAdbServer, debian_adb, free_port
from process_test import ProcessTest
from processes import Run, decode, encode, marker, not_found
from scratch import Scratch, put
from target import BIN, EXE, HERE, PAUSE, SEP, STANDIN, TARGET, TESTS, WINDOWS
from terminal import Terminal
from wine import LOADER_NOISE, WINE, WINE_COMMAND, WINEPREFIX, windows_path, wine_environment, without_loader_noise

__all__ = ["RealAdbServer", "debian_adb", "free_port", "ProcessTest", "Run", "decode", "encode", "marker",
           "not_found", "Scratch", "put", "BIN", "EXE", "HERE", "PAUSE", "SEP", "STANDIN", "TARGET", "TESTS",
           "WINDOWS", "Terminal", "LOADER_NOISE", "WINE", "WINE_COMMAND", "WINEPREFIX", "windows_path",
           "wine_environment", "without_loader_noise"]
