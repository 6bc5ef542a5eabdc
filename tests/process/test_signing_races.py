"""Two signings at once in one folder, or onto one output, with stand-in tools held at a gate
for as long as the test needs: the second waits for the first and says so, nothing is lost or
mixed, and each verdict is true. Every race waits for events (a tool that has come to its gate,
a line written), never for a time."""
import os
import select
import shutil
import subprocess
import time
import unittest

from expected import OPEN, VERDICTS
from gate import PATIENCE, Gate, wait_for
from harness import BIN, SEP, STANDIN, WINDOWS
from wine import WINEPREFIX
from scratch import put
from signing_support import PLACEHOLDERS, SigningTest, tree_of

WAIT = "等待同一文件夹中的另一个签名结束…\n"
EARLIER = {"out.apk": b"signed by an earlier run", "out.apk.idsig": b"its v4 signature"}
V1, V2 = b"package, version 1", b"package, version 2"
# Rounds of two runs started at once, which either may win. Under Wine each run costs more.
ROUNDS = 2 if WINDOWS else 4


def native(path):
    return path.replace("/", SEP)


class Run:
    """One run of a race: where it runs, the program and its arguments, its environment, and
    what its output must hold."""

    def __init__(self, where, program, args, said, env=None, merge=False):
        self.where, self.program, self.args, self.said = where, program, [native(a) for a in args], said
        self.merge = merge  # both streams as one
        self.env = {"STANDIN_ADB_SHOWS_PACKAGE": "1", **(env or {})}


def signed(package, ok=True):
    return native(package) + VERDICTS[ok] + "\n"


def installed(serial, content):
    return f"[-s] [{serial}] [install] [-t] [Dist{SEP * (2 if WINDOWS else 1)}Signed.apk]\nadb installs: {content.decode()}\n"


FAILS = {"STANDIN_JAVA_FAIL": "1"}
# The jar and the key pair in the two folders that a run starts in (SigningTest puts them in the
# work folder itself).
def beside(*folders):
    return {f"{folder}/{name}": content for folder in folders for name, content in PLACEHOLDERS.items()}


BESIDE = beside("a", "b")
class TwoRunsAtOnceTest(SigningTest):
    """One race of two runs: the files before, the two runs, the files after. Each race is a
    class of its own (a ctest entry of its own)."""

    BEFORE, RUNS, AFTER = {}, [], {}

    def start_run(self, run, gate=None):
        env = {**run.env, **(gate.env() if gate else {})}
        return self.scratch.start(run.program, *run.args, env=env, merge=run.merge, where=run.where)

    def race(self, point):
        """Both runs, the second started at a point of the first: "together" (both at once,
        neither held), at the first's n-th tool (held there until the second says it waits), or
        "after" the first has ended. Both results, or None where the first ended before its
        n-th tool."""
        first_run, second_run = self.RUNS
        gate = Gate(self.scratch.dir)
        if point == "together":
            gate.release()
        first = self.start_run(first_run, gate)
        try:
            if point == "after":
                gate.release()
                wait_for(first.ended, "the end of the first run")
            elif point != "together":
                for passed in range(point + 1):
                    wait_for(lambda: gate.waiting() or first.ended(), "the first run's next tool")
                    if first.ended():
                        first.finish(PATIENCE)
                        return None
                    if passed < point:
                        gate.release(gate.waiting())
            second = self.start_run(second_run)
            if point not in ("together", "after"):
                wait_for(lambda: WAIT in second.written() or second.ended(), "the second run's wait line")
        finally:
            gate.release()
        return [started.finish(PATIENCE) for started in (first, second)]

    def test_nothing_is_lost_or_mixed(self):
        runs = self.RUNS
        if not runs:
            self.skipTest("the base of the races")
        points = ["together"] * ROUNDS + list(range(4)) + ["after"]
        for round, point in enumerate(points):
            with self.subTest(round=round, point=point), self.fresh_scratch(files=self.BEFORE):
                results = self.race(point)
                if results is None:
                    continue  # the first has fewer tools
                for run, result in zip(runs, results):
                    shown = result.out + result.err
                    self.assertEqual(result.status, 0, shown)
                    self.assertIn(run.said, result.out, result.err)
                    self.assertIn(result.err, ("", WAIT))
                waited = [result.err == WAIT for result in results]
                self.assertNotEqual(waited, [True, True])
                if point == "after":
                    self.assertEqual(waited, [False, False])
                elif point != "together":
                    # The first holds the folder at each of its tools: the second waits.
                    self.assertEqual(waited, [False, True])
                # No lock file, no copy set aside, nothing of the other run.
                self.assertEqual(self.after(), self.AFTER)


class TwoFailingRunsOnOneOutput(TwoRunsAtOnceTest):
    BEFORE = {"bad.apk": b"not a package", **EARLIER}
    RUNS = [Run(".", "quillmark", ["bad.apk", "out.apk"], signed("bad.apk", False), FAILS)] * 2
    AFTER = {"bad.apk": b"not a package", **EARLIER, "Dist/": None, "align/": None, "align/bad.apk": b"not a package"}


class TwoSucceedingRunsOnOneOutput(TwoRunsAtOnceTest):
    BEFORE = {"app.apk": V1, **EARLIER}
    RUNS = [Run(".", "quillmark", ["app.apk", "out.apk"], signed("app.apk"))] * 2
    AFTER = {"app.apk": V1, "out.apk": V1, "out.apk.idsig": b"v4", "Dist/": None}


class OneOutputFromTwoFolders(TwoRunsAtOnceTest):
    BEFORE = {"a/app.apk": V1, "b/app.apk": V1, "shared/out.apk": b"earlier", **BESIDE}
    RUNS = [Run(folder, "quillmark", ["app.apk", "../shared/out.apk"], signed("app.apk")) for folder in "ab"]
    AFTER = {**tree_of({"a/app.apk": V1, "b/app.apk": V1, "a/Dist/": None, "b/Dist/": None, **BESIDE}),
             "shared/": None, "shared/out.apk": V1, "shared/out.apk.idsig": b"v4"}


class OneFileNameFromTwoFolders(TwoRunsAtOnceTest):
    BEFORE = {"v1/app.apk": V1, "v2/app.apk": V2}
    RUNS = [Run(".", "quillmark", [f"v{n}/app.apk", f"out{n}.apk"], signed(f"v{n}/app.apk")) for n in (1, 2)]
    AFTER = {**tree_of({"v1/app.apk": V1, "v2/app.apk": V2}), "out1.apk": V1, "out1.apk.idsig": b"v4",
             "out2.apk": V2, "out2.apk.idsig": b"v4", "Dist/": None}


class QuillpushToTwoDevices(TwoRunsAtOnceTest):
    BEFORE = {"v1/app.apk": V1, "v2/app.apk": V2}
    RUNS = [Run(".", "quillpush", [f"DEV0{n}", f"v{n}/app.apk"], installed(f"DEV0{n}", v))
            for n, v in ((1, V1), (2, V2))]
    AFTER = {**tree_of({"v1/app.apk": V1, "v2/app.apk": V2}), "Dist/": None}


class StagedRaceTest(SigningTest):
    """Three runs or more, each started once the test's condition for it holds, each held at
    its tools' gate until the test lets it go (or until all have been started); every run must
    end (a circle of waits would keep two of them waiting for ever), with a true verdict."""

    ROUNDS = 2 if WINDOWS else 4

    def stage(self, *steps, timeout=120):
        """steps: (run or None, condition to wait for before it, or None). The conditions may
        name the runs started so far by their number (holds, waits, release, ended). Once all
        steps are done every gate opens. Returns the ended runs' results."""
        self.started, self.gates = [], []
        try:
            for run, when in steps:
                if isinstance(when, (int, float)) and when:
                    raise AssertionError("a stage waits for an event, not for a time")
                if when:
                    wait_for(when, f"step {len(self.started)}: {getattr(when, '__doc__', None) or when}")
                if run:
                    gate = Gate(self.scratch.dir)
                    env = {**run.env, **gate.env()}
                    self.gates.append(gate)
                    self.started.append((run, self.scratch.start(run.program, *run.args, env=env, merge=run.merge,
                                                                 where=run.where)))
        finally:
            for gate in self.gates:
                gate.release()
        results = []
        for run, started in self.started:
            try:
                result = started.finish(timeout)
            except subprocess.TimeoutExpired:
                self.fail(f"{run.program} {run.args} in {run.where} never ended")
            shown = result.out + "\n-- error stream:\n" + result.err
            self.assertEqual(result.status, 0, shown)
            self.assertIn(run.said, result.out, shown)
            results.append(result)
        return results

    def holds(self, n):
        """Run n is at its first tool, and so holds its folders."""
        return lambda: self.gates[n].has_come("zipalign")

    def waits(self, n):
        """Run n has said that it waits; a run that went on to a tool, or ended, without saying
        so never will."""
        def said():
            gone_on = self.gates[n].waiting() or self.started[n][1].ended()
            if WAIT in self.started[n][1].written():
                return True
            if gone_on:
                raise AssertionError(f"run {n} went on without waiting: {self.started[n][1].written()!r}")
            return False
        return said

    def release(self, n):
        """Lets run n go on."""
        return lambda: self.gates[n].release() or True

    def ended(self, n):
        """Run n has ended."""
        return lambda: self.started[n][1].ended()

    def slow(self, where, args, package="app.apk"):
        return Run(where, "quillmark", args, signed(package))

    def is_folder(self, *parts):
        return lambda: os.path.isdir(self.scratch.path(*parts))

    def signed_into(self, content, *names):
        return {name: content for name in names} | {name + ".idsig": b"v4" for name in names}

    def folder_after(self, where):
        """What the folder holds besides the jar and the key pair."""
        return {k[len(where) + 1:]: v for k, v in self.after().items()
                if k.startswith(where + "/") and k != where + "/" and PLACEHOLDERS.get(k[len(where) + 1:], b"") != v}


class ALateLock(StagedRaceTest):
    def test_an_output_folder_made_while_the_run_waits(self):
        # x's second run waits for x while "a" does not exist yet; "a" is then made, and a run in
        # it wants x as well: the first of them to have x must not wait for "a" while holding it.
        for round in range(self.ROUNDS):
            with self.subTest(round=round), self.fresh_scratch(files={"x/app.apk": V1, **beside("x")}):
                # A run that holds "a" until the first has let x go, so that the second run finds
                # it busy once it has x: it waits a second time, and says so once.
                results = self.stage(
                    (self.slow("x", ["app.apk", "c.apk"]), None),
                    (self.slow("x", ["app.apk", "../a/o.apk"]), self.holds(0)),
                    (self.slow("a", ["app.apk", "d.apk"]), lambda: self.waits(1)() and self.make_a()),
                    (self.slow("a", ["app.apk", "../x/b.apk"]), self.holds(2)),
                    (None, self.waits(3)),
                    (None, self.release(0)),
                    (None, self.ended(0)),
                )
                self.assertEqual([r.err for r in results], ["", WAIT, "", WAIT])
                self.assertEqual(self.folder_after("x"), {"app.apk": V1, "Dist/": None,
                                                          **self.signed_into(V1, "c.apk"),
                                                          **self.signed_into(V2, "b.apk")})
                self.assertEqual(self.folder_after("a"), {"app.apk": V2, "Dist/": None,
                                                          **self.signed_into(V2, "d.apk"),
                                                          **self.signed_into(V1, "o.apk")})

    def make_a(self):
        put(self.scratch.path("a"), {"app.apk": V2, **PLACEHOLDERS})
        return True

    def test_an_output_folder_the_run_makes_is_locked(self):
        # A run in "a" once the signing from x has made it: it waits, as in any folder that a
        # signing writes into.
        for round in range(self.ROUNDS):
            with self.subTest(round=round), self.fresh_scratch(files={"x/app.apk": V1, **beside("x")}):
                results = self.stage(
                    (self.slow("x", ["app.apk", "../a/o.apk"]), None),
                    (self.slow("a", ["../x/app.apk", "p.apk"], "../x/app.apk"),
                     lambda: self.holds(0)() and self.a_made_and_furnished()),
                    (None, self.waits(1)),
                )
                self.assertEqual([r.err for r in results], ["", WAIT])
                self.assertEqual(self.folder_after("a"), {"Dist/": None, **self.signed_into(V1, "o.apk", "p.apk")})

    def a_made_and_furnished(self):
        if not os.path.isdir(self.scratch.path("a")):
            return False
        put(self.scratch.path("a"), PLACEHOLDERS)
        return True


class TwoBusyFolders(StagedRaceTest):
    def test_one_wait_line(self):
        for round in range(self.ROUNDS):
            with self.subTest(round=round), self.fresh_scratch(files={"x/app.apk": V1, "y/app.apk": V2,
                                                                      **beside("x", "y")}):
                results = self.stage(
                    (self.slow("x", ["app.apk", "c.apk"]), None),
                    (self.slow("y", ["app.apk", "c.apk"]), None),
                    (self.slow("x", ["app.apk", "../y/o.apk"]), lambda: self.holds(0)() and self.holds(1)()),
                    (None, self.waits(2)),
                )
                self.assertEqual([r.err for r in results], ["", "", WAIT])
                self.assertEqual(self.folder_after("y"), {"app.apk": V2, "Dist/": None,
                                                          **self.signed_into(V2, "c.apk"),
                                                          **self.signed_into(V1, "o.apk")})


class TheWaitLineInItsPlace(StagedRaceTest):
    def test_after_what_the_run_wrote_before(self):
        # On one stream the wait line comes after quillpush's first line, which is open then.
        first = Run(".", "quillpush", ["DEV01", "app.apk"], installed("DEV01", V1))
        second = Run(".", "quillpush", ["DEV02", "app.apk"], installed("DEV02", V1), merge=True)
        for round in range(self.ROUNDS):
            with self.subTest(round=round), self.fresh_scratch(files={"app.apk": V1}):
                _, merged = self.stage((first, None), (second, self.holds(0)), (None, self.waits(1)))
                self.assertTrue(merged.out.startswith(f'{OPEN}\n开始签名并安装"app.apk"到指定设备"DEV02"。{WAIT}'),
                                merged.out)


class OppositeRoles(StagedRaceTest):
    def race_in_opposite_roles(self, into_a):
        """While a run holds "a", one run in "a" signs into x and one in x signs into "a", which
        it names into_a: both wait, and whichever has "a" first must not hold the other's folder."""
        for round in range(self.ROUNDS):
            with self.subTest(round=round), self.fresh_scratch(files={"a/app.apk": V1, "x/app.apk": V2,
                                                                      **beside("a", "x")}):
                self.second_name()
                results = self.stage(
                    (self.slow("a", ["app.apk", "c.apk"]), None),
                    (self.slow("a", ["app.apk", "../x/o.apk"]), self.holds(0)),
                    (self.slow("x", ["app.apk", into_a + "/p.apk"]), self.waits(1)),
                    (None, self.waits(2)),
                )
                self.assertEqual([r.err for r in results], ["", WAIT, WAIT])
                self.assertEqual(self.folder_after("a"), {"app.apk": V1, "Dist/": None,
                                                          **self.signed_into(V1, "c.apk"),
                                                          **self.signed_into(V2, "p.apk")})
                self.assertEqual(self.folder_after("x"), {"app.apk": V2, "Dist/": None,
                                                          **self.signed_into(V1, "o.apk")})

    def second_name(self):
        """Gives "a" the second name of the test, in each fresh scratch."""

    def test_one_name(self):
        self.race_in_opposite_roles("../a")


@unittest.skipIf(WINDOWS, "a bind mount is a Linux mount")
class OppositeRolesUnderTwoNames(OppositeRoles):
    """The same folder under a second name of the file system (mount --bind), which sorts
    after x where its first sorts before."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("mount --bind needs root")
        super().setUp()

    def second_name(self):
        second = self.scratch.path("zz")
        os.mkdir(second)
        mounted = subprocess.run(["mount", "--bind", self.scratch.path("a"), second], capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest(f"no bind mount here: {mounted.stderr.strip()}")
        self.scratch.on_close(lambda: subprocess.run(["umount", second], check=False))

    def test_one_name(self):
        self.skipTest("OppositeRoles' own")

    def test_a_bind_mount(self):
        self.race_in_opposite_roles("../zz")


@unittest.skipUnless(WINDOWS, "drive letters are Windows'")
class OppositeRolesUnderASecondDrive(OppositeRoles):
    """The work folder as drive Y: too, as subst or a mapped drive gives it, and "a" as Y:/A."""

    def second_name(self):
        drive = os.path.join(WINEPREFIX, "dosdevices", "y:")
        if os.path.lexists(drive):
            os.remove(drive)
        os.symlink(self.scratch.work, drive)
        self.addCleanup(lambda: os.path.lexists(drive) and os.remove(drive))

    def test_one_name(self):
        self.skipTest("OppositeRoles' own")

    def test_a_second_drive_and_another_case(self):
        self.race_in_opposite_roles("Y:/A")


NOBODY = 65534


@unittest.skipIf(WINDOWS, "POSIX folders: a path beyond PATH_MAX, a folder without read right")
class EveryFolderLocked(SigningTest):
    """Folders that a lock by path, or by an open folder, would miss: the second run still
    waits, or is told in one line that it goes without the lock."""

    def launch(self, args, env, deep=(), user=None):
        """quillmark in the work folder, or in the folders deep below it (each entered in turn,
        as no path to the last may be given), as user when one is given."""
        def enter():
            if user is not None:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)
            for name in deep:
                os.chdir(name)
        argv = [getattr(self, "program", os.path.join(os.path.abspath(BIN), "quillmark")), *args]
        return subprocess.Popen(argv, cwd=self.scratch.work, preexec_fn=enter, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env={**self.scratch.environment(), **env})

    def two_runs(self, deep=(), user=None, env=None, started=None):
        """Two runs in one folder, the second once the first holds it (at its first tool, held
        there until the second has said that it waits, where started() then holds too)."""
        env = env or {}
        gate = Gate(self.scratch.dir)
        try:
            first = self.launch(["app.apk", "one.apk"], {**gate.env(), **env}, deep, user)
            wait_for(lambda: gate.has_come("zipalign") or first.poll() is not None, "the first run's zipalign")
            self.assertTrue(started is None or started(), "the first run holds the folder without its scratch")
            second = self.launch(["app.apk", "two.apk"], env, deep, user)
            # Its key for the pause at once: a run that does not wait ends, and so does its line.
            second.stdin.write(b"\n")
            second.stdin.close()
            second.stdin = None
            said = self.line_of(second.stderr)
        finally:
            gate.release()
        results = []
        for proc, err in ((first, b""), (second, said)):
            out, rest = proc.communicate(b"\n" if proc.stdin else None, timeout=PATIENCE)
            results.append((proc.returncode, out.decode(), (err + rest).decode()))
        return results

    def line_of(self, stream):
        """The first line on a stream, read as it comes (the end of the stream ends it too)."""
        line = b""
        deadline = time.monotonic() + PATIENCE
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([stream], [], [], 1)[0]:
                byte = os.read(stream.fileno(), 1)
                if not byte:
                    break
                line += byte
        return line

    def test_a_current_folder_beyond_path_max(self):
        deep = ["d" * 200] * 22
        fd = os.open(self.scratch.work, os.O_RDONLY)
        for name in deep:
            os.mkdir(name, dir_fd=fd)
            inner = os.open(name, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)
        for name, content in {"app.apk": V1, **PLACEHOLDERS}.items():
            out = os.open(name, os.O_WRONLY | os.O_CREAT, dir_fd=fd)
            os.write(out, content)
            os.close(out)

        def made_its_scratch():
            try:
                os.stat("align", dir_fd=fd)
                return True
            except FileNotFoundError:
                return False

        results = self.two_runs(deep, started=made_its_scratch)
        self.assertEqual([(status, signed("app.apk") in out, err) for status, out, err in results],
                         [(0, True, ""), (0, True, WAIT)], results)
        for name in ("one.apk", "two.apk"):
            got = os.open(name, os.O_RDONLY, dir_fd=fd)
            self.assertEqual(os.read(got, 100), V1)
            os.close(got)

    def unreadable_folder(self):
        """The folder w, which its user may enter and write in but not read, and the user that
        runs there: this account, or an ordinary one where this is root (which reads anything)."""
        user = NOBODY if os.geteuid() == 0 else None
        put(self.scratch.path("w"), {"app.apk": V1, **PLACEHOLDERS})
        runtime = os.path.join(self.scratch.dir, "run")
        os.mkdir(runtime, 0o700)
        if user is not None:
            for folder in (self.scratch.dir, self.scratch.work, self.scratch.tools):
                os.chmod(folder, 0o755)
            self.copies_for(user)
            for here, dirs, files in os.walk(self.scratch.path("w")):
                for entry in [here] + [os.path.join(here, f) for f in files]:
                    os.chown(entry, user, user)
            os.chown(runtime, user, user)
        os.chmod(self.scratch.path("w"), 0o333)
        self.addCleanup(os.chmod, self.scratch.path("w"), 0o755)
        return user, runtime

    def copies_for(self, user):
        """The program and the stand-ins as copies in the scratch folder: the account may not pass
        the folders of the build tree (a clone under /root, or in a folder of mode 0700)."""
        self.program = os.path.join(self.scratch.dir, "quillmark")
        shutil.copy(os.path.join(BIN, "quillmark"), self.program)
        for tool in os.listdir(self.scratch.tools):
            os.remove(os.path.join(self.scratch.tools, tool))
            shutil.copy(STANDIN, os.path.join(self.scratch.tools, tool))

        def as_user():
            os.setgroups([])
            os.setgid(user)
            os.setuid(user)
        try:
            subprocess.run([self.program, "--version"], preexec_fn=as_user, capture_output=True, timeout=60)
        except PermissionError:
            self.skipTest(f"user {user} cannot reach {self.scratch.dir} (a folder above it is closed to "
                          "other accounts; TMPDIR names another)")

    def where(self, name):
        return os.path.join(self.scratch.work, "w", name)

    def test_a_folder_without_read_right(self):
        user, runtime = self.unreadable_folder()
        results = self.two_runs(["w"], user, {"XDG_RUNTIME_DIR": runtime},
                                started=lambda: os.path.isdir(self.where("align")))
        self.assertEqual([(status, signed("app.apk") in out, err) for status, out, err in results],
                         [(0, True, ""), (0, True, WAIT)], results)
        for name in ("one.apk", "two.apk"):
            with open(self.where(name), "rb") as f:
                self.assertEqual(f.read(), V1)
        # The lock file is in the user's runtime folder, none in the user's own.
        self.assertEqual(len(os.listdir(os.path.join(runtime, "android-console-suite"))), 1)
        os.chmod(self.scratch.path("w"), 0o755)
        self.assertEqual(sorted(os.listdir(self.scratch.path("w"))),
                         sorted(["app.apk", "one.apk", "one.apk.idsig", "two.apk", "two.apk.idsig", "Dist",
                                 *PLACEHOLDERS]))

    def test_without_a_folder_for_the_lock_the_run_says_so(self):
        user, runtime = self.unreadable_folder()
        shared = os.path.join(runtime, "android-console-suite")
        os.mkdir(shared)
        os.chmod(shared, 0o777)
        if user is not None:
            os.chown(shared, user, user)
        proc = self.launch(["app.apk", "one.apk"], {"XDG_RUNTIME_DIR": runtime}, ["w"], user)
        out, err = proc.communicate(b"\n", timeout=60)
        self.assertEqual((proc.returncode, signed("app.apk") in out.decode()), (0, True), err.decode())
        self.assertEqual(err.decode(), f'警告: 无法锁定文件夹"."("{shared}"不是只属于本用户的文件夹)，本次签名不带该文件夹的锁。\n')
