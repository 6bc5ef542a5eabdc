"""What the signing pipeline writes with the stand-in tools, and the real tools that sign
and verify a package: a test key pair and a sample APK made by the repo's own scripts."""
import errno
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

import unittest

from expected import CLOSE, OPEN, signing_start, signing_verdict
from gate import PATIENCE
from process_test import ProcessTest
from processes import marker
from scratch import put
from target import BIN, PAUSE, SEP, WINDOWS

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
APKSIGNER_JAR = os.environ.get("APKSIGNER_JAR", "/usr/share/java/apksigner.jar")


def aligned(name):
    return "align" + SEP + name


def received(path):
    """What a tool receives for the quoted aligned copy: each backslash doubled."""
    return path.replace("\\", "\\\\")


def zipalign_run(package, name):
    return marker("zipalign", "-p", "-v", "4", package, received(aligned(name)))


def java_run(output, name, jar="apksigner.jar", key="testkey.pk8", cert="testkey.x509.pem"):
    return marker("java", "-jar", jar, "sign", "--key", key, "--cert", cert, "--out", output, received(aligned(name)))


def signing(package, output, name, ok=True):
    """The signing operation with both stand-ins run."""
    return (signing_start(package) + zipalign_run(package, name) + "\n" + java_run(output, name)
            + signing_verdict(package, ok))


def zipalign_refuses(name):
    """What the stand-in zipalign says when the aligned copy is there already."""
    return f"Output file '{received(aligned(name))}' exists\n"


def transcript(body):
    """A signing program's whole output around what its operation wrote."""
    return OPEN + body + CLOSE + PAUSE


# The Windows build's messages for the same failures under Wine, from the system's table in
# the Chinese locale: an error the library makes itself (ENOTDIR) has the message of the Windows
# error that says the same (ERROR_DIRECTORY). A folder where a file is to be removed ends in
# ERROR_ACCESS_DENIED, since DeleteFileW is the last thing tried.
WINDOWS_MESSAGES = {errno.ENOTDIR: "目录名无效。", errno.ENOTEMPTY: "访问被拒绝。"}


def fs_error(operation, path, errno_code):
    message = WINDOWS_MESSAGES[errno_code] if WINDOWS else os.strerror(errno_code)
    return f"文件系统错误: {operation} \"{path}\": {message}\n"


# What a signing program needs in the current directory, as the stand-in java checks it: the
# files are there (SigningTest puts them into every scratch folder).
PLACEHOLDERS = {"apksigner.jar": b"stand-in jar", "testkey.pk8": b"stand-in key",
                "testkey.x509.pem": b"stand-in certificate"}


def tree(root):
    """Every entry under root: folders end in '/', files map to their content. The placeholders
    at the top are left out while they are as SigningTest put them."""
    found = {}
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        for d in dirs:
            found[prefix + d + "/"] = None
        for f in files:
            with open(os.path.join(here, f), "rb") as fh:
                content = fh.read()
            if not prefix and PLACEHOLDERS.get(f) == content:
                continue
            found[prefix + f] = content
    return found


def tree_of(files):
    """What put() makes of files, as tree() lists it."""
    listed = {}
    for name, content in files.items():
        parts = name.split("/")
        for i in range(1, len(parts)):
            listed["/".join(parts[:i]) + "/"] = None
        listed[name] = content
    return listed


def link_real_tools(tools_dir, *names):
    for name in names:
        real = shutil.which(name)
        if real is None:
            raise RuntimeError(f"{name} is missing; scripts/install-deps.sh installs it")
        os.symlink(real, os.path.join(tools_dir, name))


def certificate_digest(pem):
    """The SHA-256 digest of a certificate file's DER form, in lower-case hex as apksigner shows it."""
    said = subprocess.run(["openssl", "x509", "-in", pem, "-noout", "-fingerprint", "-sha256"],
                          check=True, capture_output=True, text=True, timeout=60).stdout
    return said.strip().split("=", 1)[1].replace(":", "").lower()


class SigningMaterial:
    """A fresh test key pair and a sample APK, made once by scripts/make-test-key.sh and
    scripts/make-sample-apk.sh."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="suite-key-")
        scripts = os.path.join(REPO, "scripts")
        subprocess.run([os.path.join(scripts, "make-test-key.sh"), self.dir],
                       check=True, capture_output=True, timeout=60)
        self.sample = os.path.join(self.dir, "sample.apk")
        subprocess.run([os.path.join(scripts, "make-sample-apk.sh"), self.sample],
                       check=True, capture_output=True, timeout=60)
        self.certificate_digest = certificate_digest(os.path.join(self.dir, "testkey.x509.pem"))

    def put_into(self, work):
        """The key files, the sample APK and apksigner.jar where the programs look for them."""
        for name in ("testkey.pk8", "testkey.x509.pem", "sample.apk"):
            shutil.copy(os.path.join(self.dir, name), work)
        os.symlink(APKSIGNER_JAR, os.path.join(work, "apksigner.jar"))

    def verify(self, apk):
        """apksigner's verdict on the package and the digest of the certificate it was signed with."""
        proc = subprocess.run(["java", "-jar", APKSIGNER_JAR, "verify", "--print-certs", apk],
                              capture_output=True, text=True, timeout=120)
        digest = None
        for line in proc.stdout.splitlines():
            if line.startswith("Signer #1 certificate SHA-256 digest: "):
                digest = line.split(": ", 1)[1].strip()
        return proc.returncode, digest, proc.stdout + proc.stderr

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class SigningTest(ProcessTest):
    """A test of a signing program: what its work folder holds before and after a run. The
    placeholders of the jar and the key pair lie in it, where the sign line names them as it
    always has."""

    def furnish(self, scratch):
        put(scratch.work, PLACEHOLDERS)

    def start(self, files):
        """Puts files (as put() makes them) into the work folder."""
        put(self.scratch.work, files)

    def after(self):
        """What the work folder holds, as tree() lists it."""
        return tree(self.scratch.work)


@unittest.skipIf(WINDOWS, "the real zipalign and apksigner here are Linux programs")
class RealSigningTest(SigningTest):
    """Tests with Debian's zipalign and java, a fresh test key and a sample APK in the folder."""

    tools = ()

    @classmethod
    def setUpClass(cls):
        cls.material = SigningMaterial()

    @classmethod
    def tearDownClass(cls):
        cls.material.close()

    def furnish(self, scratch):
        link_real_tools(scratch.tools, "zipalign", "java")
        self.material.put_into(scratch.work)


# What a run says when it waits for another signing in a folder.
WAIT = "等待同一文件夹中的另一个签名结束…\n"


def waits_for_lock(pid, folder):
    """Whether the process waits for the flock of the folder (os.stat's result), as /proc/locks
    lists a waiter."""
    with open("/proc/locks") as f:
        for line in f:
            fields = line.split()
            if len(fields) > 6 and fields[1] == "->" and fields[5] == str(pid) and \
                    int(fields[6].rsplit(":", 1)[1]) == folder.st_ino:
                return True
    return False


def spawn(test, where, args, gate=None, program="quillmark"):
    """A signing program in a session of its own in the test's work folder's subfolder where,
    its tools held at gate where one is given (gate.Gate); killed at the test's end if it has
    not ended."""
    env = {**test.scratch.environment(), **(gate.env() if gate else {})}
    proc = subprocess.Popen([os.path.join(os.path.abspath(BIN), program), *args], cwd=test.scratch.path(where),
                            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    test.addCleanup(lambda: proc.poll() is None and os.killpg(proc.pid, signal.SIGKILL))
    proc.seen = {"stdout": b"", "stderr": b""}
    return proc


def read_from(test, proc, text, stream="stdout"):
    """Reads a spawned run's stream until text has come."""
    pipe = getattr(proc, stream)
    deadline = time.monotonic() + PATIENCE
    while text.encode() not in proc.seen[stream]:
        test.assertLess(time.monotonic(), deadline, f"no {text!r}: {proc.seen[stream]!r}")
        if select.select([pipe], [], [], 0.1)[0]:
            proc.seen[stream] += os.read(pipe.fileno(), 1)
