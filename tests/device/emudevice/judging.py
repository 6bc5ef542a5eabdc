"""A phone's verdict on a package's file, by Android's own tools: Debian's apksigner (the apksig
library a phone verifies with) for the signature and its signers, aapt for the manifest, the
zip's local headers for the layout. The same bytes are judged once per process."""
import atexit
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import tempfile
import threading
import zipfile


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
