"""An emulated Android device on loopback, for trying and testing the programs without a phone.

It speaks the device side of adb's transport over TCP (what `adb connect HOST:PORT` talks to):
the CNXN handshake without AUTH, OPEN/OKAY/WRTE/CLSE streams, `shell:` with a command or
interactive, and `sync:` (STAT, SEND/DATA/DONE, RECV, QUIT). It advertises no features, so the
real client falls back to those legacy services. Answers come from a small state that tests
read back; every service and command line is logged exactly as received. `pm install` reads
the package as a phone does (zip structure, signer, binary manifest, entry layout) and refuses
what a phone refuses; what it cannot read it notes in its own log and installs unchecked.

Python 3 standard library only. Binds 127.0.0.1 only and never connects anywhere.
"""
import argparse
import posixpath
import shlex
import signal
import socket
import struct
import sys
import threading
import time
import traceback
import zlib

A_CNXN = 0x4E584E43
A_OPEN = 0x4E45504F
A_OKAY = 0x59414B4F
A_CLSE = 0x45534C43
A_WRTE = 0x45545257

VERSION = 0x01000001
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
        self.packages = {}  # package name -> its signing certificate (DER; None when unread)
        self.log = []  # what the device says of itself: what it could not read
        self.log_to = None  # a stream that shows each log line as it comes
        self.sessions = 0  # install sessions so far, each staged in a folder of its own
        self.connections = 0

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


def shell_words(line):
    """The words of a command line as a POSIX shell splits them, each operator (; & | and
    redirections) a word of its own; ValueError for an unterminated quote."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|<>()")
    lexer.whitespace_split = True
    return list(lexer)


def run_command(state, line):
    """Runs one device shell command line; returns its output text, or a Sleep. The words of
    every line are logged, so a test sees what a value became on the device."""
    try:
        split = shell_words(line)
    except ValueError:
        return "/system/bin/sh: syntax error: unterminated quoted string\n"
    with state.lock:
        state.words.append(split)
    words = [w for w in shlex.split(line) if not w.startswith(("<", ">", "2>"))]
    if not words:
        return ""
    name, args = words[0], words[1:]
    with state.lock:
        handler = COMMANDS.get(name)
        if handler is None:
            return f"/system/bin/sh: {name}: inaccessible or not found\n"
        return handler(state, args)


def cmd_getprop(state, args):
    if not args:
        return "".join(f"[{k}]: [{v}]\n" for k, v in sorted(state.props.items()))
    return state.props.get(args[0], args[1] if len(args) > 1 else "") + "\n"


def cmd_cat(state, args):
    out = []
    for path in args:
        data = state.files.get(path)
        out.append(data.decode("utf-8", "replace") if data is not None
                   else f"cat: {path}: No such file or directory\n")
    return "".join(out)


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


def cmd_wm(state, args):
    if args[:1] == ["size"]:
        return _wm_setting(state, args[1:], "size", "physical_size", "override_size", _is_size)
    if args[:1] == ["density"]:
        return _wm_setting(state, args[1:], "density", "physical_density", "override_density",
                           lambda t: t.isdigit() and int(t) > 0)
    return "usage: wm [size|density] [reset|VALUE]\n"


def cmd_dumpsys(state, args):
    if args == ["battery"]:
        return BATTERY_TEMPLATE.format(**state.battery)
    return f"Can't find service: {args[0] if args else ''}\n"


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


EOCD_SIGNATURE, CENTRAL_SIGNATURE, LOCAL_SIGNATURE = 0x06054B50, 0x02014B50, 0x04034B50
ZIP64_LOCATOR_SIGNATURE, ZIP64_EOCD_SIGNATURE = 0x07064B50, 0x06064B50
STORED, DEFLATED = 0, 8
SIGNING_BLOCK_MAGIC = b"APK Sig Block 42"
# APK Signature Scheme v2, v3 and v3.1: each pair's value is a length-prefixed list of signers.
V2_BLOCK_ID, V3_BLOCK_ID, V31_BLOCK_ID = 0x7109871A, 0xF05368C0, 0x1B93AD61
SIGNER_BLOCK_IDS = (V3_BLOCK_ID, V2_BLOCK_ID, V31_BLOCK_ID)  # whose certificate counts, in order
V1_SIGNATURE_SUFFIXES = (".RSA", ".DSA", ".EC")
PAGE_SIZE = 4096
LARGEST_ENTRY = 16 * 1024 * 1024  # what the device inflates of one entry at most


class Entry:
    """One file of a zip as its central directory names it."""

    def __init__(self, name, compressed_size, header_offset):
        self.name, self.compressed_size, self.header_offset = name, compressed_size, header_offset


class Unreadable(Exception):
    """A part of a package that the device cannot read; it says so in its log."""


def central_directory(data):
    """(offset, entries) of a zip's central directory, or None when `data` is no zip."""
    search_from = max(0, len(data) - 22 - 0xFFFF)  # the record, then at most a 64 KiB comment
    at = len(data) - 22
    while at >= search_from:
        if struct.unpack_from("<I", data, at)[0] == EOCD_SIGNATURE:
            entries, size, offset, comment = struct.unpack_from("<HIIH", data, at + 10)
            if at + 22 + comment == len(data):
                break
        at -= 1
    else:
        return None
    if 0xFFFFFFFF in (size, offset) or entries == 0xFFFF:
        locator = at - 20
        if locator < 0 or struct.unpack_from("<I", data, locator)[0] != ZIP64_LOCATOR_SIGNATURE:
            return None
        record = struct.unpack_from("<Q", data, locator + 8)[0]
        if record + 56 > locator or struct.unpack_from("<I", data, record)[0] != ZIP64_EOCD_SIGNATURE:
            return None
        entries, size, offset = struct.unpack_from("<QQQ", data, record + 32)
        at = record
    if offset + size > at:
        return None
    found, here = [], offset
    for _ in range(entries):
        if here + 46 > offset + size or struct.unpack_from("<I", data, here)[0] != CENTRAL_SIGNATURE:
            return None
        compressed_size, = struct.unpack_from("<I", data, here + 20)
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, here + 28)
        header_offset, = struct.unpack_from("<I", data, here + 42)
        name = data[here + 46:here + 46 + name_length].decode("utf-8", "surrogateescape")
        found.append(Entry(name, compressed_size, header_offset))
        here += 46 + name_length + extra_length + comment_length
    return offset, found


def local_record(data, entry):
    """(method, where the data starts) from the entry's local header."""
    at = entry.header_offset
    if at + 30 > len(data) or struct.unpack_from("<I", data, at)[0] != LOCAL_SIGNATURE:
        raise Unreadable(f"{entry.name}: no local header at {at}")
    method, = struct.unpack_from("<H", data, at + 8)
    name_length, extra_length = struct.unpack_from("<HH", data, at + 26)
    start = at + 30 + name_length + extra_length
    if start + entry.compressed_size > len(data):
        raise Unreadable(f"{entry.name}: its data runs past the end of the file")
    return method, start


def entry_bytes(data, entry):
    method, start = local_record(data, entry)
    raw = data[start:start + entry.compressed_size]
    if method == STORED:
        return raw
    if method != DEFLATED:
        raise Unreadable(f"{entry.name}: compression method {method}")
    try:
        return zlib.decompressobj(-15).decompress(raw, LARGEST_ENTRY)
    except zlib.error as e:
        raise Unreadable(f"{entry.name}: {e}") from e


def signing_block_pairs(data, central_offset):
    """{id: value} of the APK Signing Block right before the central directory, up to the first
    pair that does not fit; {} when there is no block."""
    if central_offset < 32 or data[central_offset - 16:central_offset] != SIGNING_BLOCK_MAGIC:
        return {}
    size = struct.unpack_from("<Q", data, central_offset - 24)[0]
    start = central_offset - size - 8
    if size < 24 or start < 0 or struct.unpack_from("<Q", data, start)[0] != size:
        return {}
    pairs, at, end = {}, start + 8, central_offset - 24
    while at + 12 <= end:
        length, ident = struct.unpack_from("<QI", data, at)
        if length < 4 or at + 8 + length > end:
            break
        pairs.setdefault(ident, data[at + 12:at + 8 + length])
        at += 8 + length
    return pairs


def names_a_signer(value):
    """The signers' total length, then the first signer's own length, both within the value."""
    if len(value) < 8:
        return False
    signers, first = struct.unpack_from("<II", value)
    return 4 <= signers <= len(value) - 4 and 0 < first <= signers - 4


def v1_signature_blocks(names):
    """The JAR signature's blocks: META-INF/NAME.RSA, .DSA or .EC beside a META-INF/NAME.SF."""
    present = set(names)
    blocks = []
    for name in names:
        folder, _, base = name.rpartition("/")
        if folder == "META-INF" and base.endswith(".SF") and len(base) > 3:
            stem = name[:-3]
            blocks += [stem + suffix for suffix in V1_SIGNATURE_SUFFIXES if stem + suffix in present]
    return blocks


def prefixed(data, at=0):
    """The item at `at` of a v2/v3 value: a 4-byte length, then that many bytes."""
    length = struct.unpack_from("<I", data, at)[0] if at + 4 <= len(data) else None
    if length is None or at + 4 + length > len(data):
        raise Unreadable("a signer's field runs past its container")
    return data[at + 4:at + 4 + length]


def block_certificate(value):
    """The first certificate of the first signer: signer, signed data, digests, certificates."""
    signed_data = prefixed(prefixed(prefixed(value)))
    certificate = prefixed(prefixed(signed_data, 4 + len(prefixed(signed_data))))
    if not certificate:
        raise Unreadable("the signer names no certificate")
    return certificate


def der_element(data, at, end):
    """(tag, where its content starts, where it ends) of the DER element at `at`."""
    if at + 2 > end:
        raise Unreadable("the v1 signature block is cut short")
    tag, length, at = data[at], data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        if not 0 < count <= 4 or at + count > end:
            raise Unreadable("the v1 signature block has a bad length")
        length, at = int.from_bytes(data[at:at + count], "big"), at + count
    if at + length > end:
        raise Unreadable("the v1 signature block is cut short")
    return tag, at, at + length


def der_children(data, start, end):
    """(tag, content start, content end, element start) of each element from start to end."""
    while start < end:
        tag, content, after = der_element(data, start, end)
        yield tag, content, after, start
        start = after


def v1_certificate(block):
    """The first certificate of a PKCS#7 SignedData: ContentInfo { type, [0] SignedData {
    version, digest algorithms, content, [0] certificates, ... } }."""
    def inside_first_tagged_0(start, end):
        """Where the content of the first [0] element in the SEQUENCE at `start` lies."""
        tag, inner, after = der_element(block, start, end)
        for kind, content, content_end, _ in der_children(block, inner, after) if tag == 0x30 else ():
            if kind == 0xA0:
                return content, content_end
        raise Unreadable("the v1 signature block holds no signed data or no certificates")

    certificates = inside_first_tagged_0(*inside_first_tagged_0(0, len(block)))
    for _, _, after, at in der_children(block, *certificates):
        return block[at:after]
    raise Unreadable("the v1 signature block lists no certificate")


def signing_certificate(data, pairs, entries):
    """The certificate the package is signed with: from a v3 or v2 signer, else the v1 signature."""
    for ident in SIGNER_BLOCK_IDS:
        if ident in pairs and names_a_signer(pairs[ident]):
            return block_certificate(pairs[ident])
    by_name = {entry.name: entry for entry in entries}
    for name in v1_signature_blocks(by_name):
        return v1_certificate(entry_bytes(data, by_name[name]))
    raise Unreadable("no signer")


RES_STRING_POOL, RES_XML, RES_XML_RESOURCE_MAP = 0x0001, 0x0003, 0x0180
RES_XML_START_ELEMENT, RES_XML_END_ELEMENT = 0x0102, 0x0103
UTF8_POOL = 0x100
TYPE_STRING, TYPE_INT_DEC, TYPE_INT_HEX, TYPE_INT_BOOLEAN = 0x03, 0x10, 0x11, 0x12
ATTR_MIN_SDK, ATTR_TARGET_SDK, ATTR_EXTRACT_NATIVE_LIBS = 0x0101020C, 0x01010270, 0x010104EA
DEVELOPMENT_SDK = 10000  # what a codename such as "S" targets: the platform under development


def string_pool(chunk, header):
    count, _styles, flags, strings_start = struct.unpack_from("<IIII", chunk, 8)
    offsets = struct.unpack_from(f"<{count}I", chunk, header)
    strings = []
    for offset in offsets:
        at = strings_start + offset
        if flags & UTF8_POOL:
            at += 2 if chunk[at] & 0x80 else 1  # the length in UTF-16 units, unused
            if chunk[at] & 0x80:
                length, at = ((chunk[at] & 0x7F) << 8) | chunk[at + 1], at + 2
            else:
                length, at = chunk[at], at + 1
            text = chunk[at:at + length].decode("utf-8")
        else:
            length, = struct.unpack_from("<H", chunk, at)
            at += 2
            if length & 0x8000:
                length = ((length & 0x7FFF) << 16) | struct.unpack_from("<H", chunk, at)[0]
                at += 2
            text = chunk[at:at + 2 * length].decode("utf-16-le")
        if at + (length if flags & UTF8_POOL else 2 * length) > len(chunk):
            raise Unreadable("a string runs past its pool")
        strings.append(text)
    return strings


def manifest_facts(xml):
    """(package name, targetSdkVersion, extractNativeLibs) of a binary AndroidManifest.xml."""
    try:
        return read_manifest(xml)
    except struct.error as e:
        raise Unreadable("AndroidManifest.xml has a record that runs past its chunk") from e
    except IndexError as e:
        raise Unreadable("AndroidManifest.xml names a string its pool lacks") from e
    except UnicodeDecodeError as e:
        raise Unreadable("AndroidManifest.xml holds a string that is no text") from e


def read_manifest(xml):
    kind, header, size = struct.unpack_from("<HHI", xml)
    if kind != RES_XML or header < 8:
        raise Unreadable("AndroidManifest.xml is no binary XML")
    if size > len(xml):
        raise Unreadable("AndroidManifest.xml is cut short")
    strings, ids, open_elements = [], (), []
    package, min_sdk, target_sdk, extract = None, 1, None, True
    at = header
    while at + 8 <= size:
        kind, header, length = struct.unpack_from("<HHI", xml, at)
        if header < 8 or length < header or at + length > size:
            raise Unreadable("AndroidManifest.xml has a chunk that runs past it")
        chunk = xml[at:at + length]
        if kind == RES_STRING_POOL:
            strings = string_pool(chunk, header)
        elif kind == RES_XML_RESOURCE_MAP:
            ids = struct.unpack_from(f"<{(length - header) // 4}I", chunk, header)
        elif kind == RES_XML_START_ELEMENT:
            _ns, name, attr_start, attr_size, count = struct.unpack_from("<IIHHH", chunk, header)
            open_elements.append(strings[name])
            attributes = {}
            for i in range(count):
                _ns, key, raw, _size, _res0, value_type, value = struct.unpack_from(
                    "<IIIHBBI", chunk, header + attr_start + i * attr_size)
                # android: attributes by their resource ID, as the platform reads them
                key = ids[key] if key < len(ids) and ids[key] else strings[key]
                attributes[key] = (value_type, value, raw)
            where = "/".join(open_elements)
            if where == "manifest":
                package = attributes.get("package")
            elif where == "manifest/uses-sdk":
                min_sdk = sdk_version(attributes.get(ATTR_MIN_SDK), strings, min_sdk)
                target_sdk = sdk_version(attributes.get(ATTR_TARGET_SDK), strings, None)
            elif where == "manifest/application" and ATTR_EXTRACT_NATIVE_LIBS in attributes:
                value_type, value, _ = attributes[ATTR_EXTRACT_NATIVE_LIBS]
                if value_type != TYPE_INT_BOOLEAN:
                    raise Unreadable("android:extractNativeLibs is no boolean")
                extract = value != 0
            elif open_elements[0] != "manifest":
                raise Unreadable(f"AndroidManifest.xml's root is <{open_elements[0]}>")
        elif kind == RES_XML_END_ELEMENT and open_elements:
            open_elements.pop()
        at += length
    if package is None or package[0] != TYPE_STRING:
        raise Unreadable("AndroidManifest.xml names no package")
    return strings[package[1]], min_sdk if target_sdk is None else target_sdk, extract


def sdk_version(attribute, strings, default):
    if attribute is None:
        return default
    value_type, value, _ = attribute
    if value_type in (TYPE_INT_DEC, TYPE_INT_HEX):
        return value
    if value_type == TYPE_STRING:
        text = strings[value]
        return int(text) if text.isdigit() else DEVELOPMENT_SDK
    raise Unreadable("an SDK version that is no number")


FAILED_NATIVE_LIBRARIES = "INSTALL_FAILED_INVALID_APK: Failed to extract native libraries, res=-2"
FAILED_RESOURCES_ARSC = ("-124: Failed parse during installPackageLI: Targeting R+ (version 30 and above) "
                         "requires the resources.arsc of installed APKs to be stored uncompressed and "
                         "aligned on a 4-byte boundary")
FAILED_UPDATE = ("INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package {name} signatures do not match "
                 "newer version; ignoring!")


def phone_verdict(data, entries, target_sdk, extract_native_libs):
    """What a phone refuses in a package it could read: libraries it cannot map from the file,
    a resource table it cannot map."""
    for entry in entries:
        if entry.name.startswith("lib/") and entry.name.endswith(".so") and not extract_native_libs:
            method, start = local_record(data, entry)
            if method != STORED or start % PAGE_SIZE:
                return FAILED_NATIVE_LIBRARIES
    for entry in entries:
        if entry.name == "resources.arsc" and target_sdk >= 30:
            method, start = local_record(data, entry)
            if method != STORED or start % 4:
                return FAILED_RESOURCES_ARSC
    return None


def cmd_pm(state, args):
    if args[:1] == ["install"] and len(args) >= 2:
        return pm_install(state, args[-1])
    if args[:1] == ["uninstall"] and len(args) >= 2:
        if args[-1] not in state.packages:
            return "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"
        del state.packages[args[-1]]
        return "Success\n"
    return "usage: pm install [-t] PATH\n       pm uninstall PACKAGE\n"


def pm_install(state, path):
    """`pm install PATH`, checked in a phone's order: a zip, signed, its libraries and resource
    table mappable from the file, signed as the installed app of that name is."""
    data = state.files.get(path)
    if data is None:
        return f"Failure [INSTALL_FAILED_INVALID_URI: Unable to open file: {path}]\n"
    state.sessions += 1
    staged = f"/data/app/vmdl{state.sessions}.tmp/base.apk"
    directory = central_directory(data)
    if directory is None:
        return (f"Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse {staged}: "
                f"Failed to load asset path {staged}]\n")
    offset, entries = directory
    pairs = signing_block_pairs(data, offset)
    signed = any(names_a_signer(pairs[i]) for i in SIGNER_BLOCK_IDS if i in pairs)
    if not signed and not v1_signature_blocks([entry.name for entry in entries]):
        return ("Failure [INSTALL_PARSE_FAILED_NO_CERTIFICATES: Failed to collect certificates from "
                f"{staged}: Attempt to get length of null array]\n")
    try:
        manifest = [entry for entry in entries if entry.name == "AndroidManifest.xml"]
        if not manifest:
            raise Unreadable("no AndroidManifest.xml")
        name, target_sdk, extract_native_libs = manifest_facts(entry_bytes(data, manifest[0]))
        refusal = phone_verdict(data, entries, target_sdk, extract_native_libs)
    except Unreadable as e:
        state.note(f"{path}: cannot read the package ({e}); installed unchecked")
        state.installed.append((path, data))
        return "Success\n"
    if refusal:
        return f"Failure [{refusal}]\n"
    try:
        certificate = signing_certificate(data, pairs, entries)
    except Unreadable as e:
        state.note(f"{path}: cannot read the signing certificate ({e}); {name} installed without one")
        certificate = None
    known = state.packages.get(name)
    if known is not None and certificate is not None and known != certificate:
        return f"Failure [{FAILED_UPDATE.format(name=name)}]\n"
    state.packages[name] = certificate if certificate is not None else known
    state.installed.append((path, data))
    return "Success\n"


def cmd_rm(state, args):
    out = []
    for path in (a for a in args if not a.startswith("-")):
        if state.files.pop(path, None) is None and "-f" not in args:
            out.append(f"rm: {path}: No such file or directory\n")
    return "".join(out)


def cmd_echo(state, args):
    return " ".join(args) + "\n"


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


COMMANDS = {"getprop": cmd_getprop, "cat": cmd_cat, "df": cmd_df, "wm": cmd_wm,
            "dumpsys": cmd_dumpsys, "ime": cmd_ime, "pm": cmd_pm, "rm": cmd_rm, "echo": cmd_echo,
            "ls": cmd_ls, "sleep": cmd_sleep}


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


class CommandShell(Stream):
    def __init__(self, local_id, remote_id, state, line):
        super().__init__(local_id, remote_id)
        self.wake = None
        result = run_command(state, line)
        if isinstance(result, Sleep):
            self.wake = time.monotonic() + result.seconds
        else:
            self.send(result.encode())
            self.finish()

    def tick(self, now):
        if self.wake is not None and now >= self.wake:
            self.wake = None
            self.finish()


class InteractiveShell(Stream):
    """The shell with no command: a tiny terminal line discipline (echo, erase, CR as Enter).
    While a command sleeps, Ctrl+C interrupts it and keys typed ahead wait for the prompt."""

    def __init__(self, local_id, remote_id, state):
        super().__init__(local_id, remote_id)
        self.state = state
        self.line = bytearray()
        self.wake = None  # while a command sleeps: when it ends
        self.typed_ahead = bytearray()
        self.escape = 0  # inside an escape sequence: 1 after ESC, 2 after ESC [
        self.last_cr = False
        self.send(self.prompt())

    def prompt(self):
        return f"{self.state.props['ro.product.device']}:/ $ ".encode()

    def receive(self, data):
        for byte in data:
            if self.close_when_drained:
                return
            if self.wake is not None:
                if byte == 0x03:
                    # as a terminal does on an interrupt: what was typed ahead is dropped
                    self.wake = None
                    self.typed_ahead.clear()
                    self.send(b"^C\r\n" + self.prompt())
                else:
                    self.typed_ahead.append(byte)
                continue
            self.key(byte)

    def tick(self, now):
        if self.wake is not None and now >= self.wake:
            self.wake = None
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
        output = run_command(self.state, line)
        if isinstance(output, Sleep):
            self.wake = time.monotonic() + output.seconds
            return
        self.send(output.replace("\n", "\r\n").encode() + self.prompt())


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
            try:
                self.sock.close()
            except OSError:
                pass

    def read_exact(self, count):
        data = bytearray()
        while len(data) < count:
            if self.device.stopping.is_set():
                return None
            try:
                chunk = self.sock.recv(count - len(data))
            except socket.timeout:
                self.tick()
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
                      f"ro.product.device={props['ro.product.device']};features=")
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
        if service.startswith("shell:"):
            line = service[len("shell:"):]
            if line:
                with self.state.lock:
                    self.state.commands.append(line)
                stream = CommandShell(local_id, remote_id, self.state, line)
            else:
                stream = InteractiveShell(local_id, remote_id, self.state)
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
