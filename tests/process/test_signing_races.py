"""Two signings at once in one folder, or onto one output, with stand-in tools held at a gate
for as long as the test needs: the second waits for the first and says so, nothing is lost or
mixed, and each verdict is true. Every race waits for events (a tool that has come to its gate,
a line written), never for a time."""
import errno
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
from signing_support import PLACEHOLDERS, SigningTest, read_from, spawn, tree_of, waits_for_lock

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


@unittest.skipIf(WINDOWS, "flock's waiters in /proc/locks")
class AFolderMadeAnewUnderALock(SigningTest):
    """A run waits for its output folder o, which another run holds; o is renamed away and made
    anew, and a third run signs in the new o. Once the first has the lock of the old o, its path
    names the new one: it must wait for that, not sign into it beside the third run."""

    def test_the_new_folder_is_locked(self):
        put(self.scratch.path("o"), {"app.apk": V1, **PLACEHOLDERS})
        put(self.scratch.work, {"app.apk": V2})
        first, late, third = (Gate(self.scratch.dir) for _ in range(3))
        holder = spawn(self, "o", ["app.apk", "b.apk"], first)
        wait_for(lambda: first.has_come("zipalign"), "the first run's zipalign")
        waiting = spawn(self, ".", ["app.apk", native("o/x.apk")], late)
        read_from(self, waiting, WAIT.rstrip("\n"), stream="stderr")
        os.rename(self.scratch.path("o"), self.scratch.path("o.old"))
        put(self.scratch.path("o"), {"app.apk": V1, **PLACEHOLDERS})
        inside = spawn(self, "o", ["app.apk", "c.apk"], third)
        wait_for(lambda: third.has_come("zipalign"), "the third run's zipalign")
        first.release()
        self.assertIn(signed("app.apk"), holder.communicate(b"\n", timeout=PATIENCE)[0].decode())
        new = os.stat(self.scratch.path("o"))
        wait_for(lambda: waits_for_lock(waiting.pid, new) or late.has_come("zipalign"), "it neither waited nor signed")
        self.assertFalse(late.has_come("zipalign"), "it signed beside the run in the new o")
        third.release()
        self.assertIn(signed("app.apk"), inside.communicate(b"\n", timeout=PATIENCE)[0].decode())
        late.release()
        out, err = waiting.communicate(b"\n", timeout=PATIENCE)
        self.assertIn(signed("app.apk"), out.decode(), err.decode())
        self.assertEqual(self.after(), {
            "app.apk": V2, "Dist/": None,
            **tree_of({"o.old/app.apk": V1, "o.old/Dist/": None, "o.old/b.apk": V1, "o.old/b.apk.idsig": b"v4",
                       "o/app.apk": V1, "o/Dist/": None, "o/c.apk": V1, "o/c.apk.idsig": b"v4",
                       "o/x.apk": V2, "o/x.apk.idsig": b"v4"}),
            **beside("o", "o.old")})


    def test_quillpush_touches_nothing_in_the_new_folder(self):
        # quillpush removes a signed package left in Dist under the lock, before it signs: in
        # the new Dist it must first wait for the run there.
        put(self.scratch.path("Dist"), {"app.apk": V1, **PLACEHOLDERS})
        put(self.scratch.work, {"app.apk": V2})
        first, late, third = (Gate(self.scratch.dir) for _ in range(3))
        holder = spawn(self, "Dist", ["app.apk", "b.apk"], first)
        wait_for(lambda: first.has_come("zipalign"), "the first run's zipalign")
        waiting = spawn(self, ".", ["app.apk"], late, program="quillpush")
        read_from(self, waiting, WAIT.rstrip("\n"), stream="stderr")
        os.rename(self.scratch.path("Dist"), self.scratch.path("Dist.old"))
        put(self.scratch.path("Dist"), {"app.apk": V1, "Signed.apk": b"the user's, in the new Dist", **PLACEHOLDERS})
        inside = spawn(self, "Dist", ["app.apk", "c.apk"], third)
        wait_for(lambda: third.has_come("zipalign"), "the third run's zipalign")
        first.release()
        self.assertIn(signed("app.apk"), holder.communicate(b"\n", timeout=PATIENCE)[0].decode())
        new = os.stat(self.scratch.path("Dist"))
        wait_for(lambda: waits_for_lock(waiting.pid, new) or late.has_come("zipalign"),
                 "quillpush neither waited for the new Dist nor signed")
        self.assertFalse(late.has_come("zipalign"), "quillpush signed beside the run in the new Dist")
        self.assertTrue(os.path.exists(self.scratch.path("Dist", "Signed.apk")), "removed beside the run in the new Dist")
        third.release()
        self.assertIn(signed("app.apk"), inside.communicate(b"\n", timeout=PATIENCE)[0].decode())
        late.release()
        out, err = waiting.communicate(b"\n", timeout=PATIENCE)
        self.assertIn(signed("app.apk"), out.decode(), err.decode())
        self.assertFalse(os.path.exists(self.scratch.path("Dist", "Signed.apk")))


@unittest.skipIf(WINDOWS, "flock's waiters in /proc/locks")
class TheScratchAfterALateLock(SigningTest):
    """A run lets go of its folder while it waits for its late lock; meanwhile another run
    signs there and removes align: the first makes align again before zipalign."""

    def test_align_made_again(self):
        # The folder the runs start in comes after the output folder in the one order (by
        # inode), so that the waiting run holds nothing while it waits for the output folder.
        for name in ("p", "q"):
            os.mkdir(self.scratch.path(name))
        here, parked = sorted(("p", "q"), key=lambda name: os.stat(self.scratch.path(name)).st_ino, reverse=True)
        put(self.scratch.path(here), {"app.apk": V1, **PLACEHOLDERS})
        put(self.scratch.path(parked), {"app.apk": V2, **PLACEHOLDERS})
        before, late, in_o = (Gate(self.scratch.dir) for _ in range(3))
        first = spawn(self, here, ["app.apk", "c.apk"], before)
        wait_for(lambda: before.has_come("zipalign"), "the first run's zipalign")
        waiting = spawn(self, here, ["app.apk", native("o/x.apk")], late)
        read_from(self, waiting, WAIT.rstrip("\n"), stream="stderr")
        os.rename(self.scratch.path(parked), self.scratch.path(here, "o"))
        holder = spawn(self, os.path.join(here, "o"), ["app.apk", "y.apk"], in_o)
        wait_for(lambda: in_o.has_come("zipalign"), "the zipalign of the run in o")
        before.release()
        self.assertIn(signed("app.apk"), first.communicate(b"\n", timeout=PATIENCE)[0].decode())
        o = os.stat(self.scratch.path(here, "o"))
        wait_for(lambda: waits_for_lock(waiting.pid, o) or late.has_come("zipalign"), "the run neither waited for o nor went on")
        self.assertFalse(late.has_come("zipalign"), "the run went on while o was busy")
        # A run in the folder the waiting one let go of: its success removes align.
        between = spawn(self, here, ["app.apk", "d.apk"])
        self.assertIn(signed("app.apk"), between.communicate(b"\n", timeout=PATIENCE)[0].decode())
        self.assertFalse(os.path.exists(self.scratch.path(here, "align")))
        in_o.release()
        late.release()
        self.assertIn(signed("app.apk"), holder.communicate(b"\n", timeout=PATIENCE)[0].decode())
        out, err = waiting.communicate(b"\n", timeout=PATIENCE)
        self.assertIn(signed("app.apk"), out.decode(), err.decode())
        with open(self.scratch.path(here, "o", "x.apk"), "rb") as f:
            self.assertEqual(f.read(), V1)


NOBODY = 65534


class PrivateTmp:
    """A mount namespace whose /tmp is an empty tmpfs of its own, with the entries of the real
    /tmp that the runs need (the scratch folder, a build tree there) mounted back at their
    places: the runs started in it (command()) meet at the one lock place of their account
    there, and the machine's /tmp is never written. A process holds it until close()."""

    def __init__(self, test, needed):
        tops = sorted({os.path.relpath(os.path.realpath(p), "/tmp").split(os.sep)[0] for p in needed
                       if os.path.realpath(p).startswith("/tmp/")})
        # An ordinary account mounts as root of a user namespace of its own, then holds the
        # namespace from a second one (with a mount namespace of its own, which it may enter) in
        # which it is itself again.
        self.user = os.geteuid() != 0
        own = ["--map-root-user"] if self.user else []
        itself = (f"unshare --user --map-user={os.geteuid()} --map-group={os.getegid()} --mount --propagation unchanged "
                  if self.user else "")
        script = ('exec 3</tmp && mount -t tmpfs -o mode=1777 tmpfs /tmp && for t; do mkdir "/tmp/$t" && '
                  'mount --no-canonicalize --rbind "/proc/self/fd/3/$t" "/tmp/$t" || exit 1; done && exec 3<&- && '
                  f'echo ready && exec {itself}cat')
        self.nsenter = shutil.which("nsenter")
        self.proc = subprocess.Popen([shutil.which("unshare") or "unshare", "--mount", "--propagation", "private", *own, "sh", "-c", script,
                                      "sh", *tops], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        test.addCleanup(self.close)
        if self.proc.stdout.readline() != b"ready\n":
            test.skipTest("no mount namespace of the test's own here: " + self.proc.communicate()[1].decode().strip())

    def command(self, argv, cwd, user=None):
        """argv run inside in the folder cwd (entering resets it), as user where one is given
        (root only)."""
        ids = ["-S", str(user), "-G", str(user)] if user is not None else []
        own = ["-U", "--preserve-credentials"] if self.user else []
        # Entered by cd: nsenter opens its --wd for reading, which a folder without read right refuses.
        return [self.nsenter, "-t", str(self.proc.pid), "-m", *own, *ids, "--wd=/", "--", "/bin/sh", "-c",
                'cd "$0" && exec "$@"', cwd, *argv]

    def path(self, *parts):
        """A path of its /tmp as this process reaches it."""
        return os.path.join(f"/proc/{self.proc.pid}/root/tmp", *parts)

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait()


@unittest.skipIf(WINDOWS, "POSIX folders: a path beyond PATH_MAX, a folder without read right")
class EveryFolderLocked(SigningTest):
    """Folders that a lock by path, or by an open folder, would miss: the second run still
    waits, or is told in one line that it goes without the lock."""

    def launch(self, args, env, deep=(), user=None, inside=None):
        """quillmark in the work folder, or in the folders deep below it (each entered in turn,
        as no path to the last may be given), as user when one is given, in the namespace
        inside when one is given."""
        def enter():
            if user is not None and inside is None:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)
            elif user is not None:
                os.setgroups([])
            for name in deep:
                os.chdir(name)
        argv = [getattr(self, "program", os.path.join(os.path.abspath(BIN), "quillmark")), *args]
        if inside is not None:
            argv = inside.command(argv, os.path.join(self.scratch.work, *deep), user)
        return subprocess.Popen(argv, cwd=self.scratch.work, preexec_fn=enter, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env={**self.scratch.environment(), **env})

    def two_runs(self, deep=(), user=None, env=None, started=None, inside=None, second_env=None):
        """Two runs in one folder, the second once the first holds it (at its first tool, held
        there until the second has said that it waits, where started() then holds too)."""
        env = env or {}
        gate = Gate(self.scratch.dir)
        try:
            first = self.launch(["app.apk", "one.apk"], {**gate.env(), **env}, deep, user, inside)
            wait_for(lambda: gate.has_come("zipalign") or first.poll() is not None, "the first run's zipalign")
            self.assertTrue(started is None or started(), "the first run holds the folder without its scratch")
            second = self.launch(["app.apk", "two.apk"], second_env or env, deep, user, inside)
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
        """The folder w, which its user may enter and write in but not read, the user that runs
        there (this account, or an ordinary one where this is root, which reads anything), and
        the namespace the runs start in."""
        user = NOBODY if os.geteuid() == 0 else None
        put(self.scratch.path("w"), {"app.apk": V1, **PLACEHOLDERS})
        if user is not None:
            for folder in (self.scratch.dir, self.scratch.work, self.scratch.tools):
                os.chmod(folder, 0o755)
            self.copies_for(user)
            for here, dirs, files in os.walk(self.scratch.path("w")):
                for entry in [here] + [os.path.join(here, f) for f in files]:
                    os.chown(entry, user, user)
        inside = PrivateTmp(self, [self.scratch.dir, BIN, STANDIN])
        readable = self.scratch.path("w")
        os.chmod(readable, 0o333)
        self.addCleanup(lambda: os.path.isdir(readable) and os.chmod(readable, 0o755))
        return user, inside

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

    def place(self, inside, user):
        """The one lock place of the account that runs, as this process reaches it."""
        return inside.path(f"android-console-suite-{os.geteuid() if user is None else user}")

    def test_a_folder_without_read_right(self):
        # The two runs have different runtime folders, homes and TMPDIRs, as a run from a
        # desktop and one from cron or ssh: they still meet.
        user, inside = self.unreadable_folder()
        os.makedirs(self.scratch.path("elsewhere"))
        other = {name: self.scratch.path("elsewhere") for name in ("XDG_RUNTIME_DIR", "HOME", "TMPDIR")}
        results = self.two_runs(["w"], user, {"XDG_RUNTIME_DIR": self.scratch.dir}, inside=inside,
                                started=lambda: os.path.isdir(self.where("align")), second_env=other)
        self.assertEqual([(status, signed("app.apk") in out, err) for status, out, err in results],
                         [(0, True, ""), (0, True, WAIT)], results)
        for name in ("one.apk", "two.apk"):
            with open(self.where(name), "rb") as f:
                self.assertEqual(f.read(), V1)
        # The lock file is in the account's one place, none in the user's own folders.
        st = os.stat(self.where("."))
        self.assertEqual(os.listdir(self.place(inside, user)), [f"folder-{st.st_dev:x}-{st.st_ino:x}"])
        self.assertEqual(os.listdir(self.scratch.path("elsewhere")), [])
        os.chmod(self.scratch.path("w"), 0o755)
        self.assertEqual(sorted(os.listdir(self.scratch.path("w"))),
                         sorted(["app.apk", "one.apk", "one.apk.idsig", "two.apk", "two.apk.idsig", "Dist",
                                 *PLACEHOLDERS]))

    def test_without_a_safe_place_for_the_lock_the_run_says_so(self):
        def open_to_all(place, user):
            os.mkdir(place, 0o777)
            os.chmod(place, 0o777)
            if user is not None:
                os.chown(place, user, user)

        def of_another_account(place, user):
            if user is None:
                self.skipTest("a folder of another account needs root, so an ordinary account leaves this row out")
            os.mkdir(place, 0o700)

        def a_link(place, user):
            target = place + "-target"
            open_to_all(target, None)
            os.chmod(target, 0o700)
            if user is not None:
                os.chown(target, user, user)
            os.symlink(os.path.basename(target), place)

        def a_file(place, user):
            put(os.path.dirname(place), {os.path.basename(place): b"not a folder"})

        not_its_own = '"{shared}"不是只属于本用户的文件夹'
        cases = [
            # name, what is at the place before, why the run says it goes without the lock
            ("a place every account may write in", open_to_all, not_its_own),
            ("a place of another account", of_another_account, not_its_own),
            ("a place that is a link", a_link, not_its_own),
            ("a place that is a file", a_file, not_its_own),
        ]
        for name, make, why in cases:
            with self.subTest(name), self.fresh_scratch():
                user, inside = self.unreadable_folder()
                shared = "/tmp/" + os.path.basename(self.place(inside, user))
                make(self.place(inside, user), user)
                proc = self.launch(["app.apk", "one.apk"], {}, ["w"], user, inside)
                out, err = proc.communicate(b"\n", timeout=60)
                self.assertEqual((proc.returncode, signed("app.apk") in out.decode()), (0, True), err.decode())
                os.chmod(self.scratch.path("w"), 0o755)
                inside.close()
                self.assertEqual(err.decode(), f'警告: 无法锁定文件夹"."({why.format(shared=shared)})，本次签名不带该文件夹的锁。\n')

    def test_a_lock_file_that_is_a_link_is_not_followed(self):
        user, inside = self.unreadable_folder()
        place = self.place(inside, user)
        os.mkdir(place, 0o700)
        if user is not None:
            os.chown(place, user, user)
        st = os.stat(self.where("."))
        name = f"folder-{st.st_dev:x}-{st.st_ino:x}"
        os.symlink(inside.path("planted"), os.path.join(place, name))
        proc = self.launch(["app.apk", "one.apk"], {}, ["w"], user, inside)
        out, err = proc.communicate(b"\n", timeout=60)
        self.assertEqual((proc.returncode, signed("app.apk") in out.decode()), (0, True), err.decode())
        shown = f"/tmp/{os.path.basename(place)}/{name}"
        self.assertEqual(err.decode(), f'警告: 无法锁定文件夹"."("{shown}": {os.strerror(errno.ELOOP)})，'
                                       '本次签名不带该文件夹的锁。\n')
        self.assertFalse(os.path.lexists(inside.path("planted")))
