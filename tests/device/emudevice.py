"""An emulated Android device on loopback, for trying and testing the programs without a phone.

It speaks the device side of adb's transport over TCP (what `adb connect HOST:PORT` talks to):
the CNXN handshake without AUTH, OPEN/OKAY/WRTE/CLSE streams, `shell:` with a command or
interactive, and `sync:` (STAT, SEND/DATA/DONE, RECV, QUIT). It advertises no features, so the
real client falls back to those legacy services. Answers come from a small state that tests
read back; every service and command line is logged exactly as received. `pm install` judges
the package with Android's own tools, as a phone's package manager does: Debian's apksigner
(the apksig library a phone verifies with) for the signature, aapt for the manifest, the zip's
local headers for the layout; it refuses what a phone refuses, with a phone's texts.

Python 3 standard library, and the tools above. Binds 127.0.0.1 only and never connects anywhere.
"""
import argparse
import atexit
import base64
import hashlib
import io
import os
import posixpath
import re
import shlex
import shutil
import signal
import socket
import select
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zipfile

A_CNXN = 0x4E584E43
A_OPEN = 0x4E45504F
A_OKAY = 0x59414B4F
A_CLSE = 0x45534C43
A_WRTE = 0x45545257

VERSION = 0x01000001
# What a current phone advertises of what the suite asks of adb: installs are streamed through
# the binder bridge (abb_exec), and `adb uninstall` runs `cmd package` (cmd).
FEATURES = ("cmd", "abb_exec")
MAX_PAYLOAD = 1024 * 1024
SYNC_DATA_MAX = 64 * 1024
HEADER = struct.Struct("<6I")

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
S_IFDIR, S_IFREG = 0o040000, 0o100000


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


class Sleep:
    """What `sleep` answers: the shell stream waits that long before it goes on."""

    def __init__(self, seconds):
        self.seconds = seconds


class Input:
    """A command that reads `count` bytes of its standard input first, then answers
    `then(data)` (any of these results)."""

    def __init__(self, count, then):
        self.count, self.then = count, then


class Work:
    """A command whose answer waits for a tool: `run()` gives the text, on a thread of its own
    and without the state's lock, so the connection serves its other streams meanwhile."""

    def __init__(self, run):
        self.run = run


COMMANDS = {}


def command(*names):
    """Declares a device shell command under its names. It runs with the state's lock held and
    answers text or a Sleep; one that needs more says so by what it answers: Input for its
    standard input, Work for what must wait for a tool."""
    def register(handler):
        for name in names:
            COMMANDS[name] = handler
        return handler
    return register


def resolved(result, stdin=b""):
    """A command's answer carried out here and now (text or a Sleep): Input from `stdin`, Work
    on this thread."""
    while isinstance(result, (Input, Work)):
        result = result.then(stdin[:result.count]) if isinstance(result, Input) else result.run()
    return result


def shell_words(line):
    """The words of a command line as a POSIX shell splits them, each operator (; & | and
    redirections) a word of its own; ValueError for an unterminated quote."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|<>()")
    lexer.whitespace_split = True
    return list(lexer)


def start_command(state, line):
    """Starts one device shell command line: its answer, text or one of the results above. The
    words of every line are logged, so a test sees what a value became on the device."""
    try:
        split = shell_words(line)
    except ValueError:
        return "/system/bin/sh: syntax error: unterminated quoted string\n"
    with state.lock:
        state.words.append(split)
    words = [w for w in shlex.split(line) if not w.startswith(("<", ">", "2>"))]
    return start_words(state, words)


def start_words(state, words):
    """Starts a command given as its words, as the shell or the binder bridge hands them over."""
    if not words:
        return ""
    name, args = words[0], words[1:]
    handler = COMMANDS.get(name)
    if handler is None:
        return f"/system/bin/sh: {name}: inaccessible or not found\n"
    with state.lock:
        return handler(state, args)


def start_service(state, words):
    """Starts a system service's command as the binder bridge hands it over (`abb_exec:`): the
    service's name and its arguments, with no shell in between."""
    return start_words(state, ["cmd", *words])


def run_command(state, line, stdin=b""):
    """Runs one device shell command line to its end: its output text, or a Sleep."""
    return resolved(start_command(state, line), stdin)


@command("getprop")
def cmd_getprop(state, args):
    if not args:
        return "".join(f"[{k}]: [{v}]\n" for k, v in sorted(state.props.items()))
    return state.props.get(args[0], args[1] if len(args) > 1 else "") + "\n"


@command("cat")
def cmd_cat(state, args):
    out = []
    for path in args:
        data = state.files.get(path)
        out.append(data.decode("utf-8", "replace") if data is not None
                   else f"cat: {path}: No such file or directory\n")
    return "".join(out)


@command("df")
def cmd_df(state, args):
    return DF


def _wm_setting(state, args, what, physical, override, valid):
    if not args:
        text = f"Physical {what}: {getattr(state, physical)}\n"
        if getattr(state, override):
            text += f"Override {what}: {getattr(state, override)}\n"
        return text
    if args[0] == "reset":
        setattr(state, override, None)
        return ""
    if not valid(args[0]):
        return f"Error: bad {what} {args[0]}\n"
    setattr(state, override, args[0])
    return ""


def _is_size(text):
    w, x, h = text.partition("x")
    return x == "x" and w.isdigit() and h.isdigit() and int(w) > 0 and int(h) > 0


@command("wm")
def cmd_wm(state, args):
    if args[:1] == ["size"]:
        return _wm_setting(state, args[1:], "size", "physical_size", "override_size", _is_size)
    if args[:1] == ["density"]:
        return _wm_setting(state, args[1:], "density", "physical_density", "override_density",
                           lambda t: t.isdigit() and int(t) > 0)
    return "usage: wm [size|density] [reset|VALUE]\n"


@command("dumpsys")
def cmd_dumpsys(state, args):
    if args == ["battery"]:
        return BATTERY_TEMPLATE.format(**state.battery)
    return f"Can't find service: {args[0] if args else ''}\n"


@command("ime")
def cmd_ime(state, args):
    """`ime list [-a] [-s]`, `ime enable ID`, `ime set ID`, with a phone's answers: only an
    installed method can be enabled, only an enabled one selected."""
    if args[:1] == ["list"] and set(args[1:]) <= {"-a", "-s"}:
        listed = INPUT_METHODS if "-a" in args else [i for i in INPUT_METHODS if i in state.ime_enabled]
        if "-s" in args:
            return "".join(f"{ime}\n" for ime in listed)
        return "".join(f"{ime}:\n  mId={ime}\n" for ime in listed)
    if len(args) == 2 and args[0] in ("enable", "set"):
        verb, ime = args
        state.ime_events.append((verb, ime))
        if verb == "enable":
            if ime not in INPUT_METHODS:
                return f"Unknown input method {ime} cannot be enabled for user #0\n"
            already = ime in state.ime_enabled
            if not already:
                state.ime_enabled.append(ime)
            return f"Input method {ime}: {'already' if already else 'now'} enabled for user #0\n"
        if ime not in state.ime_enabled:
            return f"Unknown input method {ime} cannot be selected for user #0\n"
        state.ime_selected = ime
        return f"Input method {ime} selected for user #0\n"
    return "usage: ime list [-a] [-s]\n       ime enable ID\n       ime set ID\n"


APKSIGNER_JAR = os.environ.get("APKSIGNER_JAR", "/usr/share/java/apksigner.jar")
TOOL_SECONDS = 120  # what one run of apksigner or aapt may take before the device gives up
PAGE_SIZE = 4096
DEVELOPMENT_SDK = 10000  # what a codename such as "S" targets: the platform under development
STAGED = "\0staged\0"  # stands for the session's staged path in a refusal kept for later installs
# What apksigner says of a package that carries no signature at all (a phone's own words follow).
NO_SIGNATURE = ("Missing META-INF/MANIFEST.MF", "No JAR signatures")

NOT_APK = f"INSTALL_PARSE_FAILED_NOT_APK: Failed to parse {STAGED}: Failed to load asset path {STAGED}"
UNSIGNED = ("INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed to collect certificates from "
            f"{STAGED}: Attempt to get length of null array")
FAILED_NATIVE_LIBRARIES = "INSTALL_FAILED_INVALID_APK: Failed to extract native libraries, res=-2"
FAILED_RESOURCES_ARSC = ("-124: Failed parse during installPackageLI: Targeting R+ (version 30 and above) "
                         "requires the resources.arsc of installed APKs to be stored uncompressed and "
                         "aligned on a 4-byte boundary")
FAILED_UPDATE = ("INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package {name} signatures do not match "
                 "newer version; ignoring!")
FAILED_DOWNGRADE = ("INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code {new} is older "
                    "than current {old}")
PARSE_FAILED = "Failed parse during installPackageLI: {staged} (at Binary XML file line #{line}): {reason}"
NEWER_SDK = "Requires newer sdk version #{wanted} (current version is #{sdk})"
DEVELOPMENT_PLATFORM = "Requires development platform {codename} but this is a release platform."


def no_certificates(reason):
    return f"INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed to collect certificates from {STAGED}: {reason}"


def unexpected(reason):
    return f"INSTALL_PARSE_FAILED_UNEXPECTED_EXCEPTION: Failed to parse {STAGED}: {reason}"


class ClassArchive:
    """A class-data archive of apksigner's classes, written by the first run of this process and
    read by the later ones: each then starts in about two thirds of the time and work."""

    def __init__(self):
        self.lock = threading.Lock()
        self.path = None  # the archive, once it is whole
        self.asked = False  # a run was asked to write it

    def options(self):
        """(java's options for one run, where that run writes the archive or None)."""
        with self.lock:
            if self.path:
                return [f"-XX:SharedArchiveFile={self.path}"], None
            if self.asked:
                return [], None
            self.asked = True
        folder = tempfile.mkdtemp(prefix="emudevice-java-")
        atexit.register(shutil.rmtree, folder, True)
        part = os.path.join(folder, "apksigner.jsa.part")
        return [f"-XX:ArchiveClassesAtExit={part}"], part

    def written(self, part):
        """The run that was to write the archive has ended: later runs read it, if it is there."""
        if part is not None and os.path.exists(part):
            whole = part[:-len(".part")]
            os.replace(part, whole)
            with self.lock:
                self.path = whole

    def java(self, *args):
        """Runs apksigner.jar with args (run_tool's answer): the quick compiler, one collector
        thread and the archive, since each run is short; the JVM's own notes off."""
        options, part = self.options()
        try:
            return run_tool(["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-Xlog:disable", *options,
                             "-jar", APKSIGNER_JAR, *args])
        finally:
            self.written(part)


APKSIGNER = ClassArchive()


class NotAZip(Exception):
    """Bytes that a phone's zip reader refuses."""


class ToolFailure(Exception):
    """apksigner or aapt could not be run to its end: the device cannot judge the package."""


class Accepted:
    """A package whose file a phone takes: its name, its signers' certificate digests, its
    versionCode, and what the install's own parse of it refuses (None: nothing), which comes
    after the check against the installed app's version."""

    def __init__(self, name, certificates, version_code, refusal=None):
        self.name, self.certificates, self.version_code = name, certificates, version_code
        self.refusal = refusal


class Installed:
    """An installed app: its signers' certificate digests, its versionCode and where its file is."""

    def __init__(self, certificates, version_code, path):
        self.certificates, self.version_code, self.path = certificates, version_code, path

    def __eq__(self, other):
        return isinstance(other, Installed) and vars(self) == vars(other)

    def __repr__(self):
        return f"Installed({sorted(self.certificates)}, {self.version_code}, {self.path!r})"


def zip_layout(data):
    """(name, stored, where its data starts) of each entry: the central directory through
    Python's zipfile, the data offsets from each local header."""
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            infos = z.infolist()
    except (zipfile.BadZipFile, ValueError, EOFError, OverflowError, struct.error, NotImplementedError) as e:
        raise NotAZip(str(e)) from e
    layout = []
    for info in infos:
        at = info.header_offset
        if at < 0 or data[at:at + 4] != b"PK\x03\x04" or at + 30 > len(data):
            raise NotAZip(f"{info.filename}: no local header at {at}")
        name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
        start = at + 30 + name_length + extra_length
        if start + info.compress_size > len(data):
            raise NotAZip(f"{info.filename}: its data runs past the end of the file")
        layout.append((info.filename, info.compress_type == zipfile.ZIP_STORED, start))
    return layout


def run_tool(argv):
    """(status, standard output, error stream) of one tool run on the package."""
    try:
        run = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=TOOL_SECONDS)
    except FileNotFoundError as e:
        raise ToolFailure(f"{argv[0]} is not installed") from e
    except subprocess.TimeoutExpired as e:
        raise ToolFailure(f"{argv[0]} took more than {TOOL_SECONDS} seconds") from e
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def tool_reason(text):
    """The first line a tool gives as its reason: an ERROR line, else an exception's message."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    for line in lines:
        if line.startswith("ERROR: "):
            return line[len("ERROR: "):]
    for line in lines:
        if line.startswith("Exception in thread"):
            return line.split(": ", 1)[-1]
    return lines[-1] if lines else "no reason given"


def older_sdk(min_sdk, sdk, line):
    """A phone's refusal of a package whose minimum SDK (a number or a codename) is above the
    device's; None when the device's is enough."""
    if min_sdk is None or (min_sdk.isdigit() and int(min_sdk) <= int(sdk)):
        return None
    reason = (NEWER_SDK.format(wanted=min_sdk, sdk=sdk) if min_sdk.isdigit()
              else DEVELOPMENT_PLATFORM.format(codename=min_sdk))
    return "INSTALL_FAILED_OLDER_SDK: " + PARSE_FAILED.format(staged=STAGED, line=line, reason=reason)


def element_line(xmltree, element):
    """The line of the manifest's source where aapt's tree says `element` starts (1 without one)."""
    found = re.search(r"^\s*E: " + re.escape(element) + r" \(line=(\d+)\)$", xmltree, re.M)
    return int(found.group(1)) if found else 1


def sdk_level(text, default):
    if text is None:
        return default
    return int(text) if text.isdigit() else DEVELOPMENT_SDK


def extracts_native_libs(xmltree):
    """<application android:extractNativeLibs> from `aapt dump xmltree`: false only when set so."""
    open_elements = []  # (indent, element name) of the elements around the current line
    for line in xmltree.splitlines():
        indent, text = len(line) - len(line.lstrip()), line.strip()
        while open_elements and open_elements[-1][0] >= indent:
            open_elements.pop()
        if text.startswith(("E: ", "N: ")):
            open_elements.append((indent, text[3:].split(" ")[0] if text[0] == "E" else None))
        elif text.startswith("A: android:extractNativeLibs(") and \
                [name for _, name in open_elements if name] == ["manifest", "application"]:
            return text.split("=", 1)[1] != "(type 0x12)0x0"
    return True


def judge(data, sdk):
    """A phone's verdict on a package, in its order: a zip, its manifest opened (aapt), signed
    and whole as of the device's SDK level (apksigner), its name and SDK levels (aapt), then its
    libraries and resource table mappable from the file. An Accepted or a refusal's text."""
    try:
        layout = zip_layout(data)
    except NotAZip:
        return NOT_APK
    with tempfile.TemporaryDirectory(prefix="emudevice-") as folder:
        apk = os.path.join(folder, "base.apk")
        with open(apk, "wb") as f:
            f.write(data)
        status, xmltree, err = run_tool(["aapt", "dump", "xmltree", apk, "AndroidManifest.xml"])
        if status:
            # aapt opens the zip with the phone's own zip library
            return NOT_APK if "Error opening archive" in err else unexpected(tool_reason(err + xmltree))
        status, out, err = APKSIGNER.java("verify", "--print-certs", "--min-sdk-version", sdk,
                                          "--max-sdk-version", sdk, apk)
        if status:
            reason = tool_reason(err + out)
            return UNSIGNED if reason in NO_SIGNATURE else no_certificates(reason)
        certificates = frozenset(re.findall(r"^Signer #\d+ certificate SHA-256 digest: ([0-9a-f]+)$", out, re.M))
        if not certificates:
            raise ToolFailure("apksigner verified the package but named no signer")
        status, badging, err = run_tool(["aapt", "dump", "badging", apk])
        if status:
            return unexpected(tool_reason(err + badging))
    name = re.search(r"^package: name='([^']*)'", badging, re.M)
    if name is None:
        return unexpected("the manifest names no package")
    levels = {key: value for key, value in re.findall(r"^(sdkVersion|targetSdkVersion):'([^']*)'$", badging, re.M)}
    min_sdk = sdk_level(levels.get("sdkVersion"), 1)
    target_sdk = sdk_level(levels.get("targetSdkVersion"), min_sdk)
    mapped = not extracts_native_libs(xmltree)
    for entry, stored, start in layout:
        if mapped and entry.startswith("lib/") and entry.endswith(".so") and (not stored or start % PAGE_SIZE):
            return FAILED_NATIVE_LIBRARIES
    refusal = older_sdk(levels.get("sdkVersion"), sdk, element_line(xmltree, "uses-sdk"))
    for entry, stored, start in layout:
        if refusal is None and entry == "resources.arsc" and target_sdk >= 30 and (not stored or start % 4):
            refusal = FAILED_RESOURCES_ARSC
    version = re.search(r"^package: .*\bversionCode='(\d*)'", badging, re.M)
    return Accepted(name.group(1), certificates, int(version.group(1) or 0) if version else 0, refusal)


# Verdicts by the package's SHA-256 and the device's SDK level, for every device of this
# process: the same bytes are judged once.
verdicts = {}
verdicts_lock = threading.Lock()


def verdict(data, sdk):
    key = (hashlib.sha256(data).hexdigest(), sdk)
    with verdicts_lock:
        known = verdicts.get(key)
    if known is None:
        known = judge(data, sdk)
        with verdicts_lock:
            verdicts[key] = known
    return known


# The apps of the system image, each with where its file is; one platform key signs them all.
SYSTEM_PACKAGES = {
    "android": "/system/framework/framework-res.apk",
    "com.android.inputmethod.latin": "/system/app/LatinIME/LatinIME.apk",
    "com.android.inputmethod.pinyin": "/system/app/PinyinIME/PinyinIME.apk",
    "com.android.settings": "/system/priv-app/Settings/Settings.apk",
    "com.android.shell": "/system/priv-app/Shell/Shell.apk",
    "com.google.android.googlequicksearchbox": "/system/priv-app/Velvet/Velvet.apk",
}
PLATFORM_CERTIFICATE = "c8a2e9bccf597c2fb6dc66bee293fc13f2fc47ec77bc6b2b0d52c11f51192ab8"
SYSTEM_VERSION_CODE = 30
# pm install's switches, and those that take a value
INSTALL_SWITCHES = {"-l", "-r", "-t", "-f", "-d", "-g", "-s", "--dont-kill", "--instant", "--full"}
INSTALL_OPTIONS = {"-i", "-S", "-p", "--user", "--install-location", "--abi", "--originating-uri",
                   "--referrer", "--pkg", "--install-reason"}
LIST_SWITCHES = {"-f", "-3", "-s", "--show-versioncode"}
PM_USAGE = ("usage: pm install [-t] [-d] [-S SIZE] [PATH]\n       pm uninstall PACKAGE\n"
            "       pm list packages [-f] [-3] [-s] [--show-versioncode] [FILTER]\n")


def system_app(name):
    return Installed(frozenset({PLATFORM_CERTIFICATE}), SYSTEM_VERSION_CODE, SYSTEM_PACKAGES[name])


@command("pm")
def cmd_pm(state, args):
    """The package manager's shell command; an install answers Input or Work."""
    verb, rest = (args[0], args[1:]) if args else ("", [])
    if verb == "install":
        return pm_install(state, rest)
    if verb == "uninstall" and rest:
        if rest[-1] not in state.packages:
            return "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"
        del state.packages[rest[-1]]
        return "Success\n"
    if verb == "list" and rest[:1] == ["packages"]:
        return pm_list_packages(state, rest[1:])
    if verb == "list" and rest:
        return f"Error: unknown list type '{rest[0]}'\n"
    return PM_USAGE


@command("cmd")
def cmd_cmd(state, args):
    """`cmd SERVICE ARGS`: a system service's own shell command, as the binder bridge runs it too."""
    if not args:
        return "cmd: No service specified; use -l to list all services\n"
    service = SERVICES.get(args[0])
    if service is None:
        return f"cmd: Can't find service: {args[0]}\n"
    return service(state, args[1:])


SERVICES = {"package": cmd_pm}


def pm_list_packages(state, args):
    """`pm list packages`: `package:NAME` a line, with -f its file first (`FILE=NAME`); -3 only
    the apps installed, -s only the system's; a filter keeps the names that contain it."""
    switches = [a for a in args if a.startswith("-")]
    for switch in switches:
        if switch not in LIST_SWITCHES:
            return f"Error: Unknown option: {switch}\n"
    filters = [a for a in args if not a.startswith("-")]
    apps = {} if "-3" in switches else {name: system_app(name) for name in SYSTEM_PACKAGES}
    if "-s" not in switches:
        apps.update(state.packages)
    elif "-3" in switches:
        apps = {}
    lines = []
    for name in sorted(apps):
        if filters and filters[0] not in name:
            continue
        app = apps[name]
        line = "package:" + (f"{app.path}=" if "-f" in switches else "") + name
        if "--show-versioncode" in switches:
            line += f" versionCode:{app.version_code}"
        lines.append(line + "\n")
    return "".join(lines)


def pm_install(state, args):
    """`pm install [OPTIONS] PATH`, or with `-S SIZE` the package from standard input, as adb
    streams it. The state's lock is held here; the judging runs as Work."""
    switches, size, path = set(), None, None
    at = 0
    while at < len(args):
        arg = args[at]
        if arg in INSTALL_SWITCHES:
            switches.add(arg)
        elif arg in INSTALL_OPTIONS and at + 1 < len(args):
            at += 1
            if arg == "-S":
                if not args[at].isdigit():
                    return f"Error: invalid size {args[at]}\n"
                size = int(args[at])
        elif arg.startswith("-") or at != len(args) - 1:
            return PM_USAGE
        else:
            path = arg
        at += 1
    if size is None and path is None:
        return "Error: must either specify a package size or an APK file\n"
    state.sessions += 1
    staged = f"/data/app/vmdl{state.sessions}.tmp/base.apk"
    sdk = state.props["ro.build.version.sdk"]
    downgrade = "-d" in switches

    def install(read, source):
        return Work(lambda: install_judged(state, read, source, staged, sdk, downgrade))
    if size is not None:
        return Input(size, lambda data: install(lambda: data, staged))

    def read_file():
        with state.lock:
            return state.files.get(path)
    return install(read_file, path)


def app_path(name, staged):
    """Where an installed app's file is, in two folders of random names as on Android 11."""
    def random_name(salt):
        digest = hashlib.sha256(f"{staged}\0{name}\0{salt}".encode()).digest()
        return base64.urlsafe_b64encode(digest[:16]).decode()
    return f"/data/app/~~{random_name(1)}/{name}-{random_name(2)}/base.apk"


def install_judged(state, read, source, staged, sdk, downgrade):
    """The phone's verdict on the package `read()` gives (None: no such file), then against the
    app of that name already there: a lower versionCode (unless -d, as a debuggable phone
    allows), what the install's parse refuses, another set of signers. Nothing is installed
    that the tools have not judged."""
    if state.before_install is not None:
        state.before_install()
    data = read()
    if data is None:
        return f"Failure [INSTALL_FAILED_INVALID_URI: Unable to open file: {source}]\n"
    try:
        found = verdict(data, sdk)
    except ToolFailure as e:
        with state.lock:
            state.note(f"{source}: cannot judge the package ({e}); nothing installed")
        return f"Failure [INSTALL_FAILED_INTERNAL_ERROR: {e}]\n"
    if not isinstance(found, Accepted):
        return f"Failure [{found.replace(STAGED, staged)}]\n"
    with state.lock:
        known = state.packages.get(found.name)
        if known is None and found.name in SYSTEM_PACKAGES:
            known = system_app(found.name)
        if known is not None and found.version_code < known.version_code and not downgrade:
            return f"Failure [{FAILED_DOWNGRADE.format(new=found.version_code, old=known.version_code)}]\n"
        if found.refusal is not None:
            return f"Failure [{found.refusal.replace(STAGED, staged)}]\n"
        if known is not None and known.certificates != found.certificates:
            return f"Failure [{FAILED_UPDATE.format(name=found.name)}]\n"
        state.packages[found.name] = Installed(found.certificates, found.version_code,
                                               app_path(found.name, staged))
        state.installed.append((source, data))
    return "Success\n"


@command("rm")
def cmd_rm(state, args):
    out = []
    for path in (a for a in args if not a.startswith("-")):
        if state.files.pop(path, None) is None and "-f" not in args:
            out.append(f"rm: {path}: No such file or directory\n")
    return "".join(out)


@command("echo")
def cmd_echo(state, args):
    return " ".join(args) + "\n"


@command("ls")
def cmd_ls(state, args):
    options = [a for a in args if a.startswith("-") and a != "-"]
    for option in options:
        unknown = option[1:].replace("1", "")
        if unknown:
            return f"ls: Unknown option '{unknown[0]}' (see \"ls --help\")\n"
    operands = [a for a in args if a not in options] or ["."]
    missing, files, folders = [], [], []
    for operand in operands:
        path = posixpath.normpath(posixpath.join("/", operand))
        if path.startswith("//"):
            path = path[1:]
        if path in DIRECTORIES:
            folders.append((operand, path))
        elif path in state.files:
            files.append(operand)
        else:
            missing.append(f"ls: {operand}: No such file or directory\n")
    listings = [name + "\n" for name in sorted(files)]
    for operand, path in sorted(folders):
        inside = path.rstrip("/") + "/"
        children = sorted({entry[len(inside):].split("/")[0] for entry in DIRECTORIES | state.files.keys()
                           if entry.startswith(inside) and entry != inside})
        shown = "".join(name + "\n" for name in children)
        if len(operands) > 1:
            shown = ("\n" if listings else "") + f"{operand}:\n" + shown
        listings.append(shown)
    return "".join(missing) + "".join(listings)


SLEEP_UNITS = {"": 1, "s": 1, "m": 60, "h": 3600, "d": 86400}


@command("sleep")
def cmd_sleep(state, args):
    if not args:
        return "sleep: Needs 1 argument\n"
    total = 0.0
    for arg in args:
        number, unit = (arg[:-1], arg[-1]) if arg[-1:] in SLEEP_UNITS else (arg, "")
        try:
            seconds = float(number) * SLEEP_UNITS[unit]
        except ValueError:
            return f"sleep: invalid number '{arg}'\n"
        if not seconds >= 0 or seconds == float("inf"):
            return f"sleep: invalid number '{arg}'\n"
        total += seconds
    return Sleep(total)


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


class InteractiveShell(Answering):
    """The shell with no command: a tiny terminal line discipline (echo, erase, CR as Enter).
    While a command sleeps or waits for a tool, keys typed ahead wait for the prompt; Ctrl+C
    interrupts the wait, as on a phone. A typed command gets no standard input."""

    def __init__(self, local_id, remote_id, connection):
        super().__init__(local_id, remote_id, connection)
        self.state = connection.state
        self.line = bytearray()
        self.typed_ahead = bytearray()
        self.escape = 0  # inside an escape sequence: 1 after ESC, 2 after ESC [
        self.last_cr = False
        self.dropped = 0  # answers of interrupted work still to come, which nobody waits for
        self.send(self.prompt())

    def prompt(self):
        return f"{self.state.props['ro.product.device']}:/ $ ".encode()

    def receive(self, data):
        for byte in data:
            if self.close_when_drained:
                return
            if self.busy():
                if byte == 0x03:
                    # as a terminal does on an interrupt: what was typed ahead is dropped
                    self.wake = None
                    if self.working:
                        self.working = False
                        self.dropped += 1
                    self.typed_ahead.clear()
                    self.send(b"^C\r\n" + self.prompt())
                else:
                    self.typed_ahead.append(byte)
                continue
            self.key(byte)

    def carry(self, result):
        if isinstance(result, Input):
            result = result.then(b"")
        super().carry(result)

    def tick(self, now):
        with self.worked_lock:
            dropped = min(self.dropped, len(self.worked))
            self.dropped -= dropped
            del self.worked[:dropped]
        super().tick(now)

    def answered(self, text):
        self.send(text.replace("\n", "\r\n").encode())
        self.slept()

    def slept(self):
        self.send(self.prompt())
        typed, self.typed_ahead = bytes(self.typed_ahead), bytearray()
        self.receive(typed)

    def key(self, byte):
        if self.escape == 1:
            self.escape = 2 if byte == 0x5B else 0
            return
        if self.escape == 2:
            if 0x40 <= byte <= 0x7E:
                self.escape = 0
            return
        was_cr, self.last_cr = self.last_cr, byte == 0x0D
        if byte == 0x1B:
            self.escape = 1
        elif byte == 0x0A and was_cr:
            pass
        elif byte in (0x0D, 0x0A):
            self.send(b"\r\n")
            self.enter(self.line.decode("utf-8", "surrogateescape"))
            self.line.clear()
        elif byte in (0x7F, 0x08):
            if self.line:
                del self.line[-1]
                while self.line and (self.line[-1] & 0xC0) == 0x80:
                    del self.line[-1]
                if self.line and self.line[-1] >= 0xC0:
                    del self.line[-1]
                self.send(b"\b \b")
        elif byte == 0x03:
            self.line.clear()
            self.send(b"^C\r\n" + self.prompt())
        elif byte == 0x04:
            if not self.line:
                self.finish()
        elif byte == 0x15:
            self.send(b"\b \b" * len(self.line.decode("utf-8", "replace")))
            self.line.clear()
        elif byte >= 0x20 or byte == 0x09:
            self.line.append(byte)
            self.send(bytes([byte]))

    def enter(self, line):
        with self.state.lock:
            self.state.commands.append(line)
        words = line.split()
        if words[:1] == ["exit"]:
            if len(words) == 1 or words[1].lstrip("-").isdigit():
                self.finish()  # the status goes nowhere: the legacy shell service has no channel for it
                return
            self.send(f"/system/bin/sh: exit: {words[1]}: bad number\r\n".encode() + self.prompt())
            return
        self.carry(start_command(self.state, line))


class Sync(Stream):
    """The file service: requests are an id and a little-endian length, then that many bytes."""

    def __init__(self, local_id, remote_id, state):
        super().__init__(local_id, remote_id)
        self.state = state
        self.buffer = bytearray()
        self.receiving = None  # (path, bytearray) while a SEND is under way

    def reply(self, ident, value=0, data=b""):
        self.send(ident + struct.pack("<I", value) + data)

    def fail(self, message):
        self.reply(b"FAIL", len(message.encode()), message.encode())

    def receive(self, data):
        self.buffer += data
        while len(self.buffer) >= 8 and not self.close_when_drained:
            ident, length = bytes(self.buffer[:4]), struct.unpack("<I", self.buffer[4:8])[0]
            has_payload = ident not in (b"DONE", b"QUIT")  # their length field is a value
            if has_payload and length > SYNC_DATA_MAX:
                self.fail(f"sync request too long: {length}")
                self.finish()
                return
            need = 8 + (length if has_payload else 0)
            if len(self.buffer) < need:
                return
            payload = bytes(self.buffer[8:need])
            del self.buffer[:need]
            self.request(ident, length, payload)

    def request(self, ident, length, payload):
        with self.state.lock:
            self.state.sync_requests.append(ident.decode("ascii", "replace")
                                       + (f" {payload.decode('utf-8', 'surrogateescape')}"
                                          if ident in (b"STAT", b"SEND", b"RECV", b"LIST") else ""))
        if ident == b"STAT":
            self.send(b"STAT" + struct.pack("<3I", *self.stat(payload.decode("utf-8", "surrogateescape"))))
        elif ident == b"SEND":
            target = payload.decode("utf-8", "surrogateescape")
            path = target.rpartition(",")[0] if "," in target else target
            self.receiving = (path, bytearray())
        elif ident == b"DATA" and self.receiving is not None:
            self.receiving[1].extend(payload)
        elif ident == b"DONE" and self.receiving is not None:
            path, data = self.receiving
            self.receiving = None
            with self.state.lock:
                self.state.files[path] = bytes(data)
            self.reply(b"OKAY")
        elif ident == b"RECV":
            path = payload.decode("utf-8", "surrogateescape")
            with self.state.lock:
                data = self.state.files.get(path)
            if data is None:
                self.fail(f"remote object '{path}' does not exist")
            else:
                for at in range(0, len(data), SYNC_DATA_MAX):
                    chunk = data[at:at + SYNC_DATA_MAX]
                    self.reply(b"DATA", len(chunk), chunk)
                self.reply(b"DONE")
        elif ident == b"LIST":
            self.reply(b"DONE", 0, b"\0" * 12)
        elif ident == b"QUIT":
            self.finish()
        else:
            self.fail(f"unknown sync request {ident!r}")
            self.finish()

    def stat(self, path):
        now = int(time.time())
        path = path.rstrip("/") or "/"
        with self.state.lock:
            data = self.state.files.get(path)
        if path in DIRECTORIES:
            return S_IFDIR | 0o771, 4096, now
        if data is not None:
            return S_IFREG | 0o644, len(data), now
        return 0, 0, 0


class Connection(threading.Thread):
    """One transport connection from an adb server."""

    def __init__(self, device, sock):
        super().__init__(daemon=True)
        self.device, self.sock, self.state = device, sock, device.state
        self.streams = {}
        self.next_id = 1
        self.max_payload = MAX_PAYLOAD
        self.online = False
        # a stream's Work, done on a thread of its own, wakes the connection through this pair
        self.woken, self.waker = socket.socketpair()

    def wake(self):
        try:
            self.waker.send(b"\0")
        except OSError:
            pass

    def run(self):
        try:
            while not self.device.stopping.is_set():
                message = self.read_message()
                if message is None:
                    break
                self.handle(*message)
                self.flush()
        except OSError:
            pass
        except Exception:  # a fault of the device itself: kept for the tests to report
            self.device.errors.append(traceback.format_exc())
        finally:
            for sock in (self.sock, self.woken, self.waker):
                try:
                    sock.close()
                except OSError:
                    pass

    def read_exact(self, count):
        data = bytearray()
        while len(data) < count:
            if self.device.stopping.is_set():
                return None
            ready = select.select([self.sock, self.woken], [], [], 0.2)[0]
            if self.woken in ready:
                self.woken.recv(4096)
            if self.sock not in ready:
                self.tick()
                continue
            try:
                chunk = self.sock.recv(count - len(data))
            except socket.timeout:
                continue
            if not chunk:
                return None
            data += chunk
        return bytes(data)

    def read_message(self):
        header = self.read_exact(HEADER.size)
        if header is None:
            return None
        command, arg0, arg1, length, _check, magic = HEADER.unpack(header)
        if magic != command ^ 0xFFFFFFFF or length > MAX_PAYLOAD:
            return None
        data = self.read_exact(length) if length else b""
        if data is None:
            return None
        return command, arg0, arg1, data

    def write_message(self, command, arg0, arg1, data=b""):
        header = HEADER.pack(command, arg0, arg1, len(data), sum(data) & 0xFFFFFFFF,
                             command ^ 0xFFFFFFFF)
        self.sock.sendall(header + data)

    def handle(self, command, arg0, arg1, data):
        if command == A_CNXN:
            self.max_payload = min(arg1, MAX_PAYLOAD) or MAX_PAYLOAD
            props = self.state.props
            banner = (f"device::ro.product.name={props['ro.product.name']};"
                      f"ro.product.model={props['ro.product.model']};"
                      f"ro.product.device={props['ro.product.device']};features={','.join(FEATURES)}")
            self.write_message(A_CNXN, min(arg0, VERSION), self.max_payload, banner.encode())
            self.online = True
        elif not self.online:
            return
        elif command == A_OPEN:
            self.open(arg0, data.rstrip(b"\0").decode("utf-8", "surrogateescape"))
        elif command == A_OKAY:
            stream = self.streams.get(arg1)
            if stream is not None:
                stream.awaiting_okay = False
        elif command == A_WRTE:
            stream = self.streams.get(arg1)
            if stream is not None:
                self.write_message(A_OKAY, stream.local_id, stream.remote_id)
                stream.receive(data)
        elif command == A_CLSE:
            stream = self.streams.pop(arg1, None)
            if stream is not None:
                stream.closed = True

    def open(self, remote_id, service):
        with self.state.lock:
            self.state.services.append(service)
        local_id = self.next_id
        self.next_id += 1
        kind, _, line = service.partition(":")
        if kind in ("shell", "exec") and line:
            with self.state.lock:
                self.state.commands.append(line)
            stream = CommandShell(local_id, remote_id, self, start_command(self.state, line))
        elif service == "shell:":
            stream = InteractiveShell(local_id, remote_id, self)
        elif kind == "abb_exec" and line:
            stream = CommandShell(local_id, remote_id, self, start_service(self.state, line.split("\0")))
        elif service == "sync:":
            stream = Sync(local_id, remote_id, self.state)
        else:
            self.write_message(A_CLSE, 0, remote_id)
            return
        self.streams[local_id] = stream
        self.write_message(A_OKAY, local_id, remote_id)
        if self.device.verbose:
            print(f"device: {service}", file=sys.stderr, flush=True)

    def tick(self):
        now = time.monotonic()
        for stream in list(self.streams.values()):
            stream.tick(now)
        self.flush()

    def flush(self):
        """Sends what each stream has, one WRTE at a time as the host acknowledges them."""
        for stream in list(self.streams.values()):
            if stream.awaiting_okay:
                continue
            if stream.pending:
                chunk = bytes(stream.pending[:self.max_payload])
                del stream.pending[:len(chunk)]
                self.write_message(A_WRTE, stream.local_id, stream.remote_id, chunk)
                stream.awaiting_okay = True
            elif stream.close_when_drained:
                self.write_message(A_CLSE, stream.local_id, stream.remote_id)
                del self.streams[stream.local_id]


class Device:
    """Listens on 127.0.0.1; serves each adb connection on a thread; stops after `lifetime` seconds."""

    def __init__(self, port=0, lifetime=120.0, verbose=False):
        self.state = State()
        self.verbose = verbose
        self.stopping = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(("127.0.0.1", port))
            self.listener.listen(8)
        except BaseException:
            self.listener.close()
            raise
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.serial = f"127.0.0.1:{self.port}"
        self.deadline = time.monotonic() + lifetime
        self.connections = []
        self.errors = []
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def serve(self):
        try:
            while not self.stopping.is_set() and time.monotonic() < self.deadline:
                try:
                    sock, _ = self.listener.accept()
                except socket.timeout:
                    continue
                except OSError:
                    break
                sock.settimeout(0.2)
                sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                with self.state.lock:
                    self.state.connections += 1
                connection = Connection(self, sock)
                self.connections.append(connection)
                connection.start()
        finally:
            self.stopping.set()
            self.listener.close()

    def stop(self):
        self.stopping.set()
        if self.thread.is_alive():
            self.thread.join(timeout=5)
        for connection in self.connections:
            connection.join(timeout=5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def port_number(text):
    port = int(text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError(f"not a port: {text}")
    return port


def positive(text):
    count = int(text)
    if count < 1:
        raise argparse.ArgumentTypeError(f"not a positive count: {text}")
    return count


class PortUnusable(Exception):
    def __init__(self, port, error):
        reason = error.strerror if isinstance(error, OSError) and error.strerror else str(error)
        super().__init__(f"cannot listen on 127.0.0.1:{port}: {reason}")


def open_devices(port, count, lifetime, verbose):
    """`count` devices on consecutive ports from `port`, or from any free one when it is 0."""
    # from any free port, a neighbour may be taken: then another free port is tried
    attempts = 20 if port == 0 and count > 1 else 1
    for attempt in range(attempts):
        devices = []
        try:
            for offset in range(count):
                wanted = port if offset == 0 else devices[0].port + offset
                try:
                    devices.append(Device(wanted, lifetime, verbose))
                except (OSError, OverflowError) as e:
                    raise PortUnusable(wanted, e) from e
            return devices
        except PortUnusable:
            for device in devices:
                device.listener.close()
            if attempt == attempts - 1:
                raise


def main(argv=None):
    parser = argparse.ArgumentParser(description="An emulated Android device on 127.0.0.1.")
    parser.add_argument("--port", type=port_number, default=0,
                        help="port to listen on (default: any free one)")
    parser.add_argument("--count", type=positive, default=1,
                        help="how many devices, on consecutive ports (default: 1)")
    parser.add_argument("--lifetime", type=float, default=8 * 3600,
                        help="seconds until the device stops by itself (default: 8 hours)")
    parser.add_argument("--verbose", action="store_true", help="show every service opened")
    args = parser.parse_args(argv)
    try:
        devices = open_devices(args.port, args.count, args.lifetime, args.verbose)
    except PortUnusable as e:
        print(f"{parser.prog}: {e}", file=sys.stderr, flush=True)
        return 2
    # The handler only notes the signal. It runs on this thread between two steps, so taking a
    # lock there (Event.set) can wait for one this thread holds, in Event.wait, for ever.
    terminated = []
    signal.signal(signal.SIGTERM, lambda *_: terminated.append(True))
    for device in devices:
        device.state.log_to = sys.stderr
        device.start()
        print(f"device listening on {device.serial}", flush=True)
    try:
        while not terminated and not all(device.stopping.is_set() for device in devices):
            time.sleep(0.05)
    except KeyboardInterrupt:
        pass
    for device in devices:
        device.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
