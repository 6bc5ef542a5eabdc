"""Signing never loses or damages a file the user had: what lies in or behind align, an earlier
output and its .idsig, and a package that happens to be quillpush's own scratch file."""
import os
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import time
import unittest
import zipfile

from expected import CLOSE, VERDICTS, signing_start, special_file_refusal
from scratch import put
from signing_support import (RealSigningTest, SigningTest, signing, transcript, tree, tree_of,
                             zipalign_refuses)
from target import BIN, PAUSE, SEP, WINDOWS
from test_quillpush import QUILLPUSH_CUT_SHORT, scratch_refusal

PACKAGE = b"package of this build"
EARLIER = {"out.apk": b"signed by an earlier run", "out.apk.idsig": b"its v4 signature"}


def native(path):
    return path.replace("/", SEP)


def mount(target, *options):
    """Mounts (as root) or says why it cannot; the caller unmounts."""
    if os.geteuid() != 0:
        return "mounting needs root, so an ordinary account leaves this case out"
    proc = subprocess.run(["mount", *options, target], capture_output=True, text=True, timeout=30)
    return None if proc.returncode == 0 else (proc.stderr.strip() or f"mount ended with {proc.returncode}")


def unmount(target):
    subprocess.run(["umount", target], capture_output=True, timeout=30)


class AlignIsKeptWhenItHoldsTheUsersFiles(SigningTest):
    def test_align_after_a_success(self):
        # Windows reads ALIGN\demo.apk as a file in align; elsewhere ALIGN is another folder.
        cases = [
            # name, package, output, before, zipalign finds its copy there, align afterwards (None: removed)
            ("output inside align", "demo.apk", native("align/out.apk"), {"demo.apk": PACKAGE}, False,
             {"align/demo.apk": PACKAGE, "align/out.apk": PACKAGE, "align/out.apk.idsig": b"v4"}),
            ("package inside align", native("align/demo.apk"), "out.apk", {"align/demo.apk": PACKAGE}, True,
             {"align/demo.apk": PACKAGE}),
            ("package inside align, spelled the long way", native("./align/../align//demo.apk"), "out.apk",
             {"align/demo.apk": PACKAGE}, True, {"align/demo.apk": PACKAGE}),
            ("package in a folder named ALIGN", native("ALIGN/demo.apk"), "out.apk",
             {"align/demo.apk" if WINDOWS else "ALIGN/demo.apk": PACKAGE}, WINDOWS,
             {"align/demo.apk": PACKAGE} if WINDOWS else None),
            ("neither inside align", native("apks/demo.apk"), native("signed/out.apk"),
             {"apks/demo.apk": PACKAGE, "align/old.txt": b"x"}, False, None),
        ]
        for name, package, output, before, found, kept in cases:
            # zipalign refusing to write over the package is a failed signing, align kept whole.
            with self.subTest(name), self.fresh_scratch(files=before):
                run = self.run_program("quillmark", package, output)
                self.assertRun(run, transcript(signing(package, output, "demo.apk", ok=not found)),
                               err=zipalign_refuses("demo.apk") if found else "")
                files = self.after()
                for path, content in before.items():
                    if kept is not None or not path.startswith("align/"):
                        self.assertEqual(files.get(path), content, path)
                self.assertEqual(files.get(output.replace(SEP, "/")), None if found else PACKAGE)
                in_align = {k: v for k, v in files.items() if k.startswith("align/") and k != "align/"}
                self.assertEqual(("align/" in files, in_align), (kept is not None, kept or {}))

    def test_a_link_into_align_counts_as_inside(self):
        cases = [
            # package, output, signed (zipalign refuses to write over a package it reads)
            ("apks/demo.apk", "out.apk", False),
            ("demo.apk", "signed/out.apk", True),
        ]
        for package, output, signed in cases:
            with self.subTest(package=package, output=output), \
                    self.fresh_scratch(files={"demo.apk": PACKAGE, "align/demo.apk": PACKAGE}):
                for link in ("apks", "signed"):
                    os.symlink("align", self.scratch.path(link))
                run = self.run_program("quillmark", package, output)
                self.assertIn(VERDICTS[signed], run.out)
                if not signed:
                    output = package
                for path in (package, output):
                    with open(self.scratch.path(path), "rb") as f:
                        self.assertEqual(f.read(), PACKAGE, path)


class EarlierOutputSurvivesAFailedSigning(SigningTest):
    def test_what_the_output_path_holds_afterwards(self):
        fails = {"STANDIN_JAVA_FAIL": "1"}
        breaks_off = {"STANDIN_JAVA_BREAKS_OFF": "1"}
        nothing = {"STANDIN_JAVA_WRITES_NOTHING": "1"}
        taken = {"out.apk.previous/": None, "out.apk.previous/keep": b"a folder of the user"}
        crashed = {"out.apk.previous": b"kept by a run that never ended"}
        cases = [
            # name, output, environment, before (besides the package), what the tool says, signed
            ("a failed signing", "out.apk", fails, EARLIER, "", False),
            ("an interrupted signing", "out.apk", breaks_off, EARLIER, "apksigner: interrupted\n", False),
            ("an interrupted signing without an .idsig", "out.apk", breaks_off, {"out.apk": b"earlier"},
             "apksigner: interrupted\n", False),
            ("an interrupted signing with nothing there before", "out.apk", breaks_off, {},
             "apksigner: interrupted\n", False),
            ("an interrupted signing into a subfolder", native("out/x.apk"), breaks_off,
             {"out/x.apk": b"earlier", "out/x.apk.idsig": b"v4 earlier"}, "apksigner: interrupted\n", False),
            ("status 0 and nothing written", "out.apk", nothing, EARLIER, "", False),
            ("the copy's name is taken by a folder", "out.apk", breaks_off, {**EARLIER, **taken},
             "apksigner: interrupted\n", False),
            ("a success replaces both", "out.apk", {}, EARLIER, "", True),
            ("a success leaves what an earlier run set aside", "out.apk", {}, {**EARLIER, **crashed}, "", True),
        ]
        for name, output, env, before, said, ok in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, **before}):
                run = self.run_program("quillmark", "demo.apk", output, env=env)
                self.assertRun(run, transcript(signing("demo.apk", output, "demo.apk", ok)), err=said)
                expected = {"demo.apk": PACKAGE, "Dist/": None, **tree_of(before)}
                if ok:
                    expected.update({output: PACKAGE, output + ".idsig": b"v4"})
                else:
                    expected.update({"align/": None, "align/demo.apk": PACKAGE})
                self.assertEqual(self.after(), expected)


    def test_an_output_at_the_aligned_copys_path(self):
        # zipalign writes the output path itself here, so the earlier output must be set aside
        # before it runs, not taken for a stale aligned copy.
        output = native("align/demo.apk")
        earlier = {"align/demo.apk": b"signed by an earlier run", "align/demo.apk.idsig": b"its v4 signature"}
        signed = {"align/demo.apk": PACKAGE, "align/demo.apk.idsig": b"v4"}
        cases = [
            # name, environment, before in align, what the tool says, signed, align afterwards
            ("a success signs it in place", {}, earlier, "", True, signed),
            ("an interrupted signing", {"STANDIN_JAVA_BREAKS_OFF": "1"}, earlier, "apksigner: interrupted\n",
             False, earlier),
            ("an interrupted signing with nothing there before", {"STANDIN_JAVA_BREAKS_OFF": "1"}, {},
             "apksigner: interrupted\n", False, {}),
            ("a failed signing with nothing there before", {"STANDIN_JAVA_FAIL": "1"}, {}, "", False, {}),
        ]
        for name, env, before, said, ok, after in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, "align/": None, **before}):
                run = self.run_program("quillmark", "demo.apk", output, env=env)
                self.assertRun(run, transcript(signing("demo.apk", output, "demo.apk", ok)), err=said)
                in_align = {k: v for k, v in self.after().items() if k.startswith("align/")}
                self.assertEqual(in_align, {"align/": None, **after})


    def test_a_package_at_the_outputs_idsig(self):
        # zipalign reads the package where it is; it waits aside only while java writes there.
        for name, env, ok in [("a success", {}, True), ("a failed signing", {"STANDIN_JAVA_FAIL": "1"}, False)]:
            before = {"out.apk": EARLIER["out.apk"], "out.apk.idsig": PACKAGE}
            with self.subTest(name), self.fresh_scratch(files=before):
                run = self.run_program("quillmark", "out.apk.idsig", "out.apk", env=env)
                self.assertRun(run, transcript(signing("out.apk.idsig", "out.apk", "out.apk.idsig", ok)))
                files = tree(self.scratch.work)
                self.assertEqual({k: files.get(k) for k in before},
                                 {"out.apk": PACKAGE, "out.apk.idsig": b"v4"} if ok else before)
                self.assertEqual(sorted(k for k in files if ".previous" in k), [])

    @unittest.skipIf(WINDOWS, "Wine renames the file a Unix link leads to, where Windows renames its own links")
    def test_a_link_at_the_output_path(self):
        # The link is what is set aside: the file it leads to is never written.
        shared = b"the file the link leads to"
        for name, env, ok in [("a success", {}, True), ("an interrupted signing", {"STANDIN_JAVA_BREAKS_OFF": "1"}, False)]:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, "shared/app.apk": shared}):
                os.symlink(os.path.join("shared", "app.apk"), self.scratch.path("out.apk"))
                run = self.run_program("quillmark", "demo.apk", "out.apk", env=env)
                self.assertIn(VERDICTS[ok], run.out, run.err)
                self.assertEqual(os.path.islink(self.scratch.path("out.apk")), not ok)
                self.assertEqual(tree(self.scratch.path("shared")), {"app.apk": shared})
                with open(self.scratch.path("out.apk"), "rb") as f:
                    self.assertEqual(f.read(), PACKAGE if ok else shared)


def node(path):
    """What is at path, not followed: its kind, identity and device number."""
    s = os.lstat(path)
    return stat.S_IFMT(s.st_mode), s.st_dev, s.st_ino, s.st_rdev


class OutputPathThatIsNoFile(SigningTest):
    """A device, FIFO or socket at the output path would be set aside and, after a success,
    dropped (as root, /dev/null itself): refused before any tool runs, and left as it was."""

    @unittest.skipIf(WINDOWS, "device nodes, FIFOs and sockets of POSIX")
    def test_a_device_fifo_or_socket(self):
        def fifo(path):
            os.mkfifo(path)

        def unix_socket(path):
            listening = socket.socket(socket.AF_UNIX)
            self.addCleanup(listening.close)
            listening.bind(path)

        def device(kind, major, minor):
            def make(path):
                if os.geteuid() != 0:
                    self.skipTest("a device node (mknod) needs root, so an ordinary account leaves this row out")
                os.mknod(path, kind | 0o600, os.makedev(major, minor))
            return make

        null, loop = device(stat.S_IFCHR, 1, 3), device(stat.S_IFBLK, 7, 0)
        cases = [
            # name, program and arguments, the node's path, how it is made, the path said, its kind
            ("a FIFO", ["quillmark", "demo.apk", "out.apk"], "out.apk", fifo, "out.apk", "命名管道"),
            ("a socket", ["quillmark", "demo.apk", "out.apk"], "out.apk", unix_socket, "out.apk", "套接字"),
            ("a character device", ["quillmark", "demo.apk", "out.apk"], "out.apk", null, "out.apk", "字符设备"),
            ("a block device", ["quillmark", "demo.apk", "sub/out.apk"], "sub/out.apk", loop, "sub/out.apk", "块设备"),
            ("a FIFO at the .idsig", ["quillmark", "demo.apk", "out.apk"], "out.apk.idsig", fifo, "out.apk.idsig",
             "命名管道"),
            ("a link to a FIFO", ["quillmark", "demo.apk", "out.apk"], "nodes/fifo", fifo, "out.apk", "命名管道"),
            ("quillpush's signed package a FIFO", ["quillpush", "demo.apk"], "Dist/Signed.apk", fifo,
             "Dist/Signed.apk", "命名管道"),
            ("quillpush's .idsig a socket", ["quillpush", "DEV01", "demo.apk"], "Dist/Signed.apk.idsig", unix_socket,
             "Dist/Signed.apk.idsig", "套接字"),
        ]
        for name, args, at, make, said, kind in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                os.makedirs(os.path.dirname(self.scratch.path(at)) or self.scratch.work, exist_ok=True)
                make(self.scratch.path(at))
                if at != said:
                    os.symlink(os.path.join("nodes", "fifo"), self.scratch.path(said))
                before = {path: node(self.scratch.path(path)) for path in {at, said}}
                run = self.run_program(*args)
                shown = run.out + run.err
                self.assertEqual((run.err, run.status), (special_file_refusal(said, kind), 1), shown)
                self.assertNotIn("<zipalign>", run.out)
                self.assertTrue(run.out.endswith(CLOSE + PAUSE), shown)
                self.assertEqual({path: node(self.scratch.path(path)) for path in before}, before)
                names = [os.path.relpath(os.path.join(here, n), self.scratch.work) for here, dirs, files
                         in os.walk(self.scratch.work) for n in dirs + files]
                self.assertEqual(sorted(n for n in names if ".previous" in n or n.startswith("align")), [])

    @unittest.skipUnless(WINDOWS, "the device names of Windows")
    def test_a_device_name(self):
        cases = [
            # output path, refused
            ("NUL", True), ("nul.apk", True), (native("out/CON.apk"), True), ("COM1", True), ("Lpt9.txt", True),
            ("aux .apk", True), (native("D:/x/prn.tar.gz"), True),
            ("CONSOLE.apk", False), ("COM0.apk", False), ("nul-x.apk", False),
        ]
        for output, refused in cases:
            with self.subTest(output=output), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                run = self.run_program("quillmark", "demo.apk", output)
                if refused:
                    self.assertRun(run, transcript(signing_start("demo.apk")),
                                   err=special_file_refusal(output, "设备名"), status=1)
                    self.assertEqual(self.after(), {"demo.apk": PACKAGE})
                else:
                    self.assertRun(run, transcript(signing("demo.apk", output, "demo.apk")))


class QuillpushRefusesItsOwnScratchFile(SigningTest):
    def test_refused_before_anything_is_touched(self):
        spellings = ["Dist/Signed.apk", "./Dist/Signed.apk", "Dist//Signed.apk", "Dist/Signed.apk.idsig",
                     "apks/../Dist/Signed.apk", "mine.apk", "linked/Signed.apk", "hard.apk"]
        if WINDOWS:
            spellings += ["Dist\\Signed.apk", "dist\\SIGNED.APK", ".\\Dist\\Signed.apk.idsig"]
        forms = [
            # arguments around the package
            lambda package: [package],
            lambda package: ["DEV01", package],
        ]
        for package in spellings:
            for form in forms:
                args = form(package)
                scratch_files = {"Dist/Signed.apk": PACKAGE, "Dist/Signed.apk.idsig": b"v4", "apks/": None}
                with self.subTest(args=args), self.fresh_scratch(files=scratch_files):
                    os.symlink(os.path.join("Dist", "Signed.apk"), self.scratch.path("mine.apk"))
                    os.symlink("Dist", self.scratch.path("linked"))
                    os.link(self.scratch.path("Dist", "Signed.apk"), self.scratch.path("hard.apk"))
                    before = self.after()
                    run = self.run_program("quillpush", *args)
                    self.assertRun(run, QUILLPUSH_CUT_SHORT, err=scratch_refusal(package), status=2)
                    self.assertEqual(self.after(), before)

    def test_refused_also_when_it_is_not_there(self):
        spellings = ["Dist/Signed.apk", native("./Dist/Signed.apk")] + (["dist\\signed.apk"] if WINDOWS else [])
        for package in spellings:
            with self.subTest(package=package), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                run = self.run_program("quillpush", package)
                self.assertRun(run, QUILLPUSH_CUT_SHORT, err=scratch_refusal(package), status=2)
                self.assertEqual(self.after(), {"demo.apk": PACKAGE})

    def test_other_files_in_dist_are_signed(self):
        self.start({"Dist/Other.apk": PACKAGE})
        run = self.run_program("quillpush", native("Dist/Other.apk"))
        self.assertEqual(run.status, 0, run.out + run.err)
        self.assertIn(native("Dist/Other.apk") + VERDICTS[True], run.out)
        self.assertEqual(self.after(), {"Dist/": None, "Dist/Other.apk": PACKAGE})


class FileSystemErrorsAroundTheSignCommand(SigningTest):
    """Each ends the run with status 1 and a message that says where the earlier files are."""

    def setUp(self):
        super().setUp()
        self.start({"demo.apk": PACKAGE, **EARLIER})

    def test_while_setting_aside_both_files_stay_where_they_were(self):
        # A busy mount point cannot be renamed: the .idsig fails after out.apk has been moved.
        self.start({"busy": b"its v4 signature"})
        idsig = self.scratch.path("out.apk.idsig")
        why = mount(idsig, "--bind", self.scratch.path("busy"))
        if why:
            self.skipTest(f"cannot bind-mount a file here: {why}")
        self.addCleanup(unmount, idsig)
        run = self.run_program("quillmark", "demo.apk", "out.apk")
        self.assertEqual(run.status, 1, run.out + run.err)
        self.assertRegex(run.err, r'\A文件系统错误: rename "out\.apk\.idsig" "out\.apk\.idsig\.previous": .+\n\Z')
        self.assertNotIn("<java>", run.out)
        self.assertTrue(run.out.endswith("\n" + CLOSE + PAUSE), run.out)
        files = self.after()
        self.assertEqual({k: files.get(k) for k in EARLIER}, EARLIER)
        self.assertEqual(sorted(k for k in files if ".previous" in k), [])

    def test_while_putting_back_the_message_names_the_copy(self):
        # What the failed run left at out.apk is a folder that holds a file: it cannot go, so
        # the earlier out.apk stays under its copy's name and the .idsig goes back.
        run = self.run_program("quillmark", "demo.apk", "out.apk", env={"STANDIN_JAVA_LEAVES_FOLDER": "1"})
        self.assertEqual(run.status, 1, run.out + run.err)
        self.assertTrue(run.out.endswith(VERDICTS[False] + "\n\n" + CLOSE + PAUSE), run.out)
        self.assertRegex(run.err, r'\A文件系统错误: remove "out\.apk": .+；签名前的文件在 "out\.apk\.previous"\n\Z')
        files = self.after()
        self.assertEqual((files.get("out.apk.previous"), files.get("out.apk.idsig")),
                         (EARLIER["out.apk"], EARLIER["out.apk.idsig"]))


    def test_a_leftover_copy_that_cannot_go(self):
        # Between setting aside and the tools: the earlier files come back before the run ends.
        # Windows will not delete a read-only file; root on Linux will, but not an immutable one.
        put(self.scratch.work, {"align/demo.apk": b"left by an earlier run"})
        leftover = self.scratch.path("align", "demo.apk")
        if WINDOWS:
            os.chmod(leftover, 0o444)
        elif os.geteuid() != 0:
            self.skipTest("an immutable file (chattr +i) needs root, so an ordinary account leaves this case out")
        elif subprocess.run(["chattr", "+i", leftover], capture_output=True).returncode != 0:
            self.skipTest("chattr +i does not work here")
        else:
            self.addCleanup(subprocess.run, ["chattr", "-i", leftover], capture_output=True)
        run = self.run_program("quillmark", "demo.apk", "out.apk")
        self.assertEqual(run.status, 1, run.out + run.err)
        self.assertRegex(run.err, r'\A文件系统错误: remove "align[/\\]demo\.apk": [^；]+\n\Z')
        self.assertNotIn("<zipalign>", run.out)
        files = tree(self.scratch.work)
        self.assertEqual({k: files.get(k) for k in EARLIER}, EARLIER)
        self.assertEqual(sorted(k for k in files if ".previous" in k), [])


def large_apk(path, sample, entries, entry_size):
    """The sample APK with many stored entries added, so that a tool takes a while over it."""
    blob = os.urandom(entry_size)
    shutil.copy(sample, path)
    with zipfile.ZipFile(path, "a") as z:
        for i in range(entries):
            z.writestr(zipfile.ZipInfo(f"assets/b{i}.bin"), blob, compress_type=zipfile.ZIP_STORED)


def group_members(leader):
    """The command names of the processes in a process group."""
    names = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name, rest = stat.split("(", 1)[1].rsplit(")", 1)
        if int(rest.split()[2]) == leader:
            names.append(name)
    return names


def fingerprint(path):
    try:
        s = os.lstat(path)
    except FileNotFoundError:
        return None
    return (s.st_ino, s.st_size, s.st_mtime_ns)


class RealToolsKeepWhatTheUserHad(RealSigningTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.large = os.path.join(cls.material.dir, "large.apk")  # java takes about a second over it
        large_apk(cls.large, cls.material.sample, 4, 50 << 20)
        cls.many = os.path.join(cls.material.dir, "many.apk")  # zipalign takes about half a second
        large_apk(cls.many, cls.material.sample, 60000, 4096)

    def run_interrupted(self, package, output, tool, started):
        """Runs quillmark in its own process group and sends SIGINT to the group (as Ctrl+C
        does) once tool runs and started() holds."""
        stdin = self.enterContext(tempfile.TemporaryFile())
        stdin.write(b"\n")
        stdin.seek(0)
        proc = subprocess.Popen([os.path.join(os.path.abspath(BIN), "quillmark"), package, output], cwd=self.scratch.work,
                                env=self.scratch.environment(), stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        deadline = time.monotonic() + 60
        while not (tool in group_members(proc.pid) and started()):
            if proc.poll() is not None or time.monotonic() > deadline:
                proc.kill()
                self.fail(f"{tool} ended before it could be interrupted")
            time.sleep(0.001)
        os.killpg(proc.pid, signal.SIGINT)
        out, err = proc.communicate(timeout=120)
        return out.decode(), err.decode(), proc.returncode

    def test_a_failed_signing_keeps_the_earlier_output_or_leaves_nothing(self):
        earlier = {"out.apk": os.urandom(300 << 10), "out.apk.idsig": os.urandom(4 << 10)}

        def during_java(output):
            before = fingerprint(self.scratch.path(output))
            return self.run_interrupted(self.large, output, "java",
                                        lambda: fingerprint(self.scratch.path(output)) not in (None, before))

        def during_zipalign(output):
            aligned = self.scratch.path("align", "many.apk")
            result = self.run_interrupted(self.many, output, "zipalign", lambda: os.path.exists(aligned))
            self.assertLess(os.path.getsize(aligned) if os.path.exists(aligned) else 0,
                            os.path.getsize(self.many), "zipalign was not interrupted")
            return result

        def corrupt_package(output):
            with open(self.material.sample, "rb") as f:
                self.start({"corrupt.apk": f.read()[:300]})
            run = self.run_program("quillmark", "corrupt.apk", output)
            return run.out, run.err, run.status

        def into_a_full_file_system(output):
            run = self.run_program("quillmark", self.large, output)
            return run.out, run.err, run.status

        ways = [
            # name, the output's folder, on a small tmpfs, run, what the tools say (None: not checked)
            ("SIGINT while java runs", ".", False, during_java, None),
            ("SIGINT while zipalign runs", ".", False, during_zipalign, None),
            ("a corrupt package", ".", False, corrupt_package, None),
            ("a full file system", "full", True, into_a_full_file_system, "No space left on device"),
        ]
        for name, folder, tmpfs, way, said in ways:
            for before in (earlier, {}):
                with self.subTest(name, earlier=bool(before)), self.fresh_scratch():
                    where = self.scratch.path(folder)
                    os.makedirs(where, exist_ok=True)
                    if tmpfs:
                        why = mount(where, "-t", "tmpfs", "-o", "size=1m", "tmpfs")
                        if why:
                            self.skipTest(f"cannot mount a small tmpfs here: {why}")
                        self.scratch.on_close(lambda: unmount(where))
                    put(where, before)
                    out, err, status = way(os.path.join(folder, "out.apk") if folder != "." else "out.apk")
                    self.assertEqual(status, 0, out + err)
                    self.assertIn(VERDICTS[False] + "\n", out, err)
                    if said is not None:
                        self.assertIn(said, out + err)
                    left = {k: v for k, v in tree(where).items() if k.startswith("out.apk")}
                    self.assertEqual(left, before)

    def test_align_keeps_the_users_files(self):
        cases = [
            # name, package, output
            ("output inside align", "sample.apk", "align/out.apk"),
            ("output at the aligned copy's path", "sample.apk", "align/sample.apk"),
        ]
        for name, package, output in cases:
            with self.subTest(name), self.fresh_scratch(files={"align/": None}):
                os.replace(self.scratch.path("sample.apk"), self.scratch.path(package))
                with open(self.scratch.path(package), "rb") as f:
                    original = f.read()
                run = self.run_program("quillmark", package, output)
                self.assertIn(package + VERDICTS[True] + "\n", run.out, run.err)
                with open(self.scratch.path(package), "rb") as f:
                    self.assertEqual(f.read(), original)
                status, digest, said = self.material.verify(self.scratch.path(output))
                self.assertEqual((status, digest), (0, self.material.certificate_digest), said)

    def test_a_package_zipalign_cannot_align_is_not_signed(self):
        # Inside align, the package is at its own aligned copy's path: zipalign refuses, and
        # the unaligned package must not pass for signed.
        with self.fresh_scratch(files={"align/": None, "out.apk": b"earlier"}):
            os.replace(self.scratch.path("sample.apk"), self.scratch.path("align/sample.apk"))
            run = self.run_program("quillmark", "align/sample.apk", "out.apk")
            self.assertIn("align/sample.apk" + VERDICTS[False] + "\n", run.out, run.err)
            with open(self.scratch.path("out.apk"), "rb") as f:
                self.assertEqual(f.read(), b"earlier")

    def test_quillpush_refuses_its_own_scratch_file(self):
        self.start({"Dist/": None})
        os.replace(self.scratch.path("sample.apk"), self.scratch.path("Dist", "Signed.apk"))
        before = self.after()
        run = self.run_program("quillpush", "./Dist/Signed.apk")
        self.assertEqual((run.err, run.status), (scratch_refusal("./Dist/Signed.apk"), 2))
        self.assertEqual(self.after(), before)


if __name__ == "__main__":
    unittest.main()
