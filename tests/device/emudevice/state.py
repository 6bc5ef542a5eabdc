"""What an emulated device knows and what it was told: its fixed texts and its State."""
import threading


CPUINFO = """processor\t: 0
model name\t: Loopback Virtual CPU
BogoMIPS\t: 38.40
Features\t: fp asimd evtstrm
CPU architecture: 8

processor\t: 1
model name\t: Loopback Virtual CPU
BogoMIPS\t: 38.40
Features\t: fp asimd evtstrm
CPU architecture: 8

Hardware\t: Loopback Board
"""


MEMINFO = """MemTotal:        3915804 kB
MemFree:          212456 kB
MemAvailable:    1789012 kB
Buffers:           40872 kB
Cached:          1603344 kB
SwapTotal:       1048572 kB
SwapFree:         930300 kB
"""


DF = """Filesystem      1K-blocks    Used Available Use% Mounted on
/dev/root         2539312 2524908     14404 100% /
tmpfs             1957900     876   1957024   1% /dev
/dev/block/dm-4 116768236 8264824 108372340   8% /data
"""


BATTERY_TEMPLATE = """Current Battery Service state:
  AC powered: {ac}
  USB powered: false
  Wireless powered: false
  Max charging current: 0
  Max charging voltage: 0
  Charge counter: 0
  status: {status}
  health: 2
  present: true
  level: {level}
  scale: 100
  voltage: 4123
  temperature: 265
  technology: Li-ion
"""


# The input methods installed, as `ime list -a -s` gives them; the first two are enabled and
# the first is selected, as on a phone fresh from the shop.
INPUT_METHODS = ["com.android.inputmethod.latin/.LatinIME",
                 "com.google.android.googlequicksearchbox/com.google.android.voicesearch.ime.VoiceInputMethodService",
                 "com.android.inputmethod.pinyin/.PinyinIME"]
# The fixed folders; files (the /proc texts, whatever is pushed) come from the state.
DIRECTORIES = {"/", "/data", "/data/local", "/data/local/tmp", "/proc", "/sdcard", "/sdcard/DCIM",
               "/sdcard/Download", "/sdcard/Music", "/sdcard/Pictures", "/system", "/system/app",
               "/system/bin", "/system/etc", "/system/framework"}


class State:
    """What the device knows and what it was told. Read it back under `lock`."""

    def __init__(self):
        self.lock = threading.Lock()
        self.props = {
            "ro.product.model": "Loopback 7",
            "ro.product.manufacturer": "Emulated Devices",
            "ro.product.name": "loopback_phone",
            "ro.product.device": "loopback",
            "ro.build.version.release": "11",
            "ro.build.version.sdk": "30",
        }
        self.physical_size = "1080x2340"
        self.override_size = None
        self.physical_density = "440"
        self.override_density = None
        self.battery = {"level": 76, "status": 2, "ac": "true"}
        self.files = {"/proc/cpuinfo": CPUINFO.encode(), "/proc/meminfo": MEMINFO.encode()}
        self.services = []   # every OPEN destination, as received
        self.commands = []   # every shell command line: from `shell:CMD` and typed interactively
        self.words = []  # the words of each of those lines, as the device's shell splits them
        self.sync_requests = []  # each sync request: its id and, where it has one, its path
        self.ime_events = []  # ("enable" | "set", identifier), in order, as asked
        self.ime_enabled = list(INPUT_METHODS[:2])
        self.ime_selected = INPUT_METHODS[0]
        self.installed = []  # (path, bytes) of each `pm install` that succeeded
        self.packages = {}  # package name -> its signer's certificate, SHA-256 in hex as apksigner prints it
        self.log = []  # what the device says of itself: what it could not judge
        self.log_to = None  # a stream that shows each log line as it comes
        self.sessions = 0  # install sessions so far, each staged in a folder of its own
        self.connections = 0
        self.before_install = None  # a test's hook: called by each install before it reads its package

    def snapshot(self):
        with self.lock:
            return {
                "services": list(self.services), "commands": list(self.commands),
                "words": [list(w) for w in self.words],
                "sync_requests": list(self.sync_requests),
                "ime_events": list(self.ime_events), "ime_enabled": list(self.ime_enabled),
                "ime_selected": self.ime_selected, "installed": list(self.installed),
                "packages": dict(self.packages), "log": list(self.log),
                "size": self.override_size or self.physical_size,
                "density": self.override_density or self.physical_density,
                "connections": self.connections, "files": dict(self.files),
            }

    def note(self, line):
        """One line of the device's own log; the caller holds `lock`."""
        self.log.append(line)
        if self.log_to is not None:
            print(f"device: {line}", file=self.log_to, flush=True)
