"""Two signings at once in one folder, or onto one output, with slowed stand-in tools: the
second waits for the first and says so, nothing is lost or mixed, and each verdict is true."""
import os
import threading
import time

from expected import VERDICTS
from harness import SEP, WINDOWS
from signing_support import PLACEHOLDERS, SigningTest, tree_of

WAIT = "等待同一文件夹中的另一个签名结束…\n"
EARLIER = {"out.apk": b"signed by an earlier run", "out.apk.idsig": b"its v4 signature"}
V1, V2 = b"package, version 1", b"package, version 2"
# Each tool of a run takes this long, so that two runs overlap wherever the second starts.
SLEEP_MS = 100
# Under Wine a program takes longer to start, and each run costs more.
ROUNDS = 4 if WINDOWS else 12


def native(path):
    return path.replace("/", SEP)


class Run:
    """One run of a race: where it runs, the program and its arguments, its environment, and
    what its output must hold."""

    def __init__(self, where, program, args, said, env=None):
        self.where, self.program, self.args, self.said = where, program, [native(a) for a in args], said
        self.env = {"STANDIN_SLEEP_MS": str(SLEEP_MS), "STANDIN_ADB_SHOWS_PACKAGE": "1", **(env or {})}


def signed(package, ok=True):
    return native(package) + VERDICTS[ok] + "\n"


def installed(serial, content):
    return f"[-s] [{serial}] [install] [-t] [Dist{SEP * (2 if WINDOWS else 1)}Signed.apk]\nadb installs: {content.decode()}\n"


FAILS = {"STANDIN_JAVA_FAIL": "1"}
# The jar and the key pair in the two folders that a run starts in (SigningTest puts them in the
# work folder itself).
BESIDE = {f"{folder}/{name}": content for folder in "ab" for name, content in PLACEHOLDERS.items()}
RACES = [
    # name, files before, the two runs, files after
    ("two failing runs on one output", {"bad.apk": b"not a package", **EARLIER},
     [Run(".", "quillmark", ["bad.apk", "out.apk"], signed("bad.apk", False), FAILS)] * 2,
     {"bad.apk": b"not a package", **EARLIER, "Dist/": None, "align/": None, "align/bad.apk": b"not a package"}),
    ("two succeeding runs on one output", {"app.apk": V1, **EARLIER},
     [Run(".", "quillmark", ["app.apk", "out.apk"], signed("app.apk"))] * 2,
     {"app.apk": V1, "out.apk": V1, "out.apk.idsig": b"v4", "Dist/": None}),
    ("one output from two folders", {"a/app.apk": V1, "b/app.apk": V1, "shared/out.apk": b"earlier", **BESIDE},
     [Run(folder, "quillmark", ["app.apk", "../shared/out.apk"], signed("app.apk")) for folder in "ab"],
     {**tree_of({"a/app.apk": V1, "b/app.apk": V1, "a/Dist/": None, "b/Dist/": None, **BESIDE}),
      "shared/": None, "shared/out.apk": V1, "shared/out.apk.idsig": b"v4"}),
    ("one file name from two folders", {"v1/app.apk": V1, "v2/app.apk": V2},
     [Run(".", "quillmark", [f"v{n}/app.apk", f"out{n}.apk"], signed(f"v{n}/app.apk")) for n in (1, 2)],
     {**tree_of({"v1/app.apk": V1, "v2/app.apk": V2}), "out1.apk": V1, "out1.apk.idsig": b"v4",
      "out2.apk": V2, "out2.apk.idsig": b"v4", "Dist/": None}),
    ("quillpush to two devices", {"v1/app.apk": V1, "v2/app.apk": V2},
     [Run(".", "quillpush", [f"DEV0{n}", f"v{n}/app.apk"], installed(f"DEV0{n}", v)) for n, v in ((1, V1), (2, V2))],
     {**tree_of({"v1/app.apk": V1, "v2/app.apk": V2}), "Dist/": None}),
]


class TwoRunsAtOnce(SigningTest):
    def race(self, first, second, start_second):
        """Runs first, then second once start_second() holds; both results."""
        results = [None, None]

        def go(i, run):
            results[i] = self.run_program(run.program, *run.args, env=run.env, where=run.where, timeout=120)

        threads = [threading.Thread(target=go, args=(i, run)) for i, run in enumerate((first, second))]
        threads[0].start()
        deadline = time.monotonic() + 60
        while not start_second() and time.monotonic() < deadline and threads[0].is_alive():
            time.sleep(0.002)
        threads[1].start()
        for thread in threads:
            thread.join()
        return results

    def test_nothing_is_lost_or_mixed(self):
        for name, before, runs, after in RACES:
            for round in range(ROUNDS + 1):
                with self.subTest(name, round=round), self.fresh_scratch(files=before):
                    if round == 0:
                        # Once the first has made its scratch it holds the folder: the second waits.
                        align = self.scratch.path(runs[0].where, "align")
                        results = self.race(*runs, lambda: os.path.isdir(align))
                    else:
                        # The second starts at any point of the first, from before it to its end.
                        start = time.monotonic() + (round - 1) * 5 * SLEEP_MS / 1000 / ROUNDS
                        results = self.race(*runs, lambda: time.monotonic() >= start)
                    for run, result in zip(runs, results):
                        shown = result.out + result.err
                        self.assertEqual(result.status, 0, shown)
                        self.assertIn(run.said, result.out, result.err)
                        self.assertIn(result.err, ("", WAIT))
                    waited = [result.err == WAIT for result in results]
                    self.assertNotEqual(waited, [True, True])
                    if round == 0:
                        self.assertEqual(waited, [False, True])
                    # No lock file, no copy set aside, nothing of the other run.
                    self.assertEqual(self.after(), after)
