import errno
import os
import unittest

from bench_runs import PAUSE as BENCH_PAUSE, bench_run, say, signing_steps
from expected import CLOSE, OPEN, USAGES, line_break_refusal, signing_start, signing_verdict
from processes import not_found
from signing_support import (RealSigningTest, SigningTest, aligned, fs_error, java_run, received, signing,
                             transcript, zipalign_refuses)
from target import PAUSE

PACKAGE = b"package of this build"
USAGE = USAGES["quillmark"]


# What the tests of every program (test_every_program.py) take of this one: a run of each
# form, and what it writes when it runs no tool.
FORMS = [["demo.apk", "out.apk"]]
NOTHING_RUN = OPEN + CLOSE + PAUSE
# What the bench (bench/bench.py, POSIX) times of it.
BENCH = bench_run(["demo.apk", "out.apk"], say(OPEN), *signing_steps("demo.apk", "out.apk", "align/demo.apk"),
                  say(CLOSE), BENCH_PAUSE, files=["demo.apk"])


class Quillmark(SigningTest):

    def test_signs_into_the_output_path(self):
        cases = [
            # arguments, aligned copy's name, what the folder holds afterwards besides the package
            (["demo.apk", "out.apk"], "demo.apk", ["Dist/", "out.apk", "out.apk.idsig"]),
            (["demo.apk", "out.apk", "surplus"], "demo.apk", ["Dist/", "out.apk", "out.apk.idsig"]),
            (["demo.apk", "out/new/x.apk"], "demo.apk",
             ["Dist/", "out/", "out/new/", "out/new/x.apk", "out/new/x.apk.idsig"]),
            (["demo.apk", "Dist/Signed.apk"], "demo.apk", ["Dist/", "Dist/Signed.apk", "Dist/Signed.apk.idsig"]),
            # The current folder twice, by two names: one lock, not a wait for itself.
            (["demo.apk", "./out.apk"], "demo.apk", ["Dist/", "out.apk", "out.apk.idsig"]),
            (["demo.apk", "../" + os.path.basename(self.scratch.work) + "/out.apk"], "demo.apk",
             ["Dist/", "out.apk", "out.apk.idsig"]),
            (["my apps/demo 1.apk", "signed & ready.apk"], "demo 1.apk",
             ["Dist/", "my apps/", "signed & ready.apk", "signed & ready.apk.idsig"]),
            (["100%!.apk", "out (1)/100%!.apk"], "100%!.apk",
             ["Dist/", "out (1)/", "out (1)/100%!.apk", "out (1)/100%!.apk.idsig"]),
            (["演示.apk", "签名/演示.apk"], "演示.apk", ["Dist/", "签名/", "签名/演示.apk", "签名/演示.apk.idsig"]),
        ]
        for args, name, made in cases:
            package, output = args[0], args[1]
            with self.subTest(args=args), self.fresh_scratch(files={package: PACKAGE}):
                run = self.run_program("quillmark", *args)
                self.assertRun(run, transcript(signing(package, output, name)))
                files = self.after()
                self.assertEqual(sorted(files), sorted([package] + made))
                self.assertEqual(files[os.path.relpath(self.scratch.path(output), self.scratch.work)], PACKAGE)

    def test_package_path_forms_share_one_aligned_copy(self):
        for package in ("D:\\apk\\demo.apk", "D:/apk/demo.apk", "demo.apk"):
            with self.subTest(package=package), self.fresh_scratch():
                run = self.run_program("quillmark", package, "out.apk")
                self.assertRun(run, transcript(signing(package, "out.apk", "demo.apk", ok=False)),
                               err=f"Unable to open '{package}' as zip archive\napksigner: cannot sign\n")
                self.assertEqual(self.after(), {"align/": None, "Dist/": None})

    def test_align_after_the_run(self):
        cases = [
            # name, what align holds before, java fails, what align holds afterwards
            ("success removes it whole", {"align/old.txt": b"x", "align/sub/deep.txt": b"y"}, False, None),
            ("failure keeps it", {"align/old.txt": b"x"}, True,
             {"align/": None, "align/old.txt": b"x", "align/demo.apk": PACKAGE}),
            ("a leftover aligned copy is replaced", {"align/demo.apk": b"earlier build"}, False, None),
            ("a leftover aligned copy is replaced also when signing fails",
             {"align/demo.apk": b"earlier build", "align/old.txt": b"x"}, True,
             {"align/": None, "align/old.txt": b"x", "align/demo.apk": PACKAGE}),
        ]
        for name, before, java_fails, kept in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, **before}):
                run = self.run_program("quillmark", "demo.apk", "out.apk",
                                       env={"STANDIN_JAVA_FAIL": "1"} if java_fails else {})
                self.assertRun(run, transcript(signing("demo.apk", "out.apk", "demo.apk", ok=not java_fails)))
                files = self.after()
                self.assertEqual({k: v for k, v in files.items() if k.startswith("align")}, kept or {})
                if not java_fails:
                    self.assertEqual(files["out.apk"], PACKAGE)

    def test_a_package_inside_align_is_not_taken_for_a_leftover(self):
        # Not removed as a leftover copy; zipalign then refuses to write over it, and a
        # package that was not aligned is not a signed one.
        self.start({"align/demo.apk": PACKAGE})
        run = self.run_program("quillmark", "align/demo.apk", "out.apk")
        self.assertRun(run, transcript(signing("align/demo.apk", "out.apk", "demo.apk", ok=False)),
                       err=zipalign_refuses("demo.apk"))
        self.assertEqual(self.after(), {"align/": None, "align/demo.apk": PACKAGE, "Dist/": None})

    def test_success_needs_both_the_sign_status_and_the_output_file(self):
        cases = [
            # name, environment, at the output path before
            ("a file kept there survives a failed signing", {"STANDIN_JAVA_FAIL": "1"}, {"out.apk": b"kept by the user"}),
            ("status 0 with nothing written", {"STANDIN_JAVA_WRITES_NOTHING": "1"}, {}),
        ]
        for name, env, before in cases:
            with self.subTest(name), self.fresh_scratch(files={"demo.apk": PACKAGE, **before}):
                run = self.run_program("quillmark", "demo.apk", "out.apk", env=env)
                self.assertRun(run, transcript(signing("demo.apk", "out.apk", "demo.apk", ok=False)))
                self.assertEqual(self.after(), {"demo.apk": PACKAGE, "Dist/": None, "align/": None,
                                                "align/demo.apk": PACKAGE, **before})

    def test_missing_zipalign_still_runs_the_sign_command(self):
        with self.fresh_scratch(files={"demo.apk": PACKAGE}, tools=("java",)):
            run = self.run_program("quillmark", "demo.apk", "out.apk")
            self.assertRun(run, transcript(signing_start("demo.apk") + "\n" + java_run("out.apk", "demo.apk") +
                                           signing_verdict("demo.apk", False)),
                           err=not_found('zipalign -p -v 4 demo.apk "' + received(aligned("demo.apk")) + '"')
                           + "apksigner: cannot sign\n")
            self.assertEqual(self.after(), {"demo.apk": PACKAGE, "align/": None, "Dist/": None})

    def test_plain_file_named_dist_is_fine(self):
        self.start({"demo.apk": PACKAGE, "Dist": b"a file of the user"})
        run = self.run_program("quillmark", "demo.apk", "out.apk")
        self.assertRun(run, transcript(signing("demo.apk", "out.apk", "demo.apk")))
        self.assertEqual(self.after()["Dist"], b"a file of the user")

    def test_plain_file_named_align_stops_before_any_tool(self):
        self.start({"demo.apk": PACKAGE, "align": b"a file of the user"})
        run = self.run_program("quillmark", "demo.apk", "out/new/x.apk")
        self.assertRun(run, transcript(signing_start("demo.apk")),
                       err=fs_error("create_directories", "align", errno.ENOTDIR), status=1)
        self.assertEqual(self.after(), {"demo.apk": PACKAGE, "align": b"a file of the user"})

    def test_arguments_it_cannot_use(self):
        cases = [
            ([], USAGE),
            (["demo.apk"], USAGE),
            (["de\nmo.apk", "out.apk"], line_break_refusal(1)),
            (["demo.apk", "out\r.apk"], line_break_refusal(2)),
        ]
        for args, err in cases:
            with self.subTest(args=args), self.fresh_scratch(files={"demo.apk": PACKAGE}):
                self.assertRun(self.run_program("quillmark", *args), transcript(""), err=err, status=2)
                self.assertEqual(self.after(), {"demo.apk": PACKAGE})


class QuillmarkWithRealTools(RealSigningTest):
    def test_signed_package_verifies(self):
        cases = [
            ("fresh folder", {}),
            # zipalign will not overwrite, apksigner does: both leftovers must give way.
            ("leftovers of an earlier run", {"align/sample.apk": b"earlier build", "signed/app.apk": b"old"}),
        ]
        for name, before in cases:
            with self.subTest(name), self.fresh_scratch(files=before):
                run = self.run_program("quillmark", "sample.apk", "signed/app.apk")
                head = OPEN + signing_start("sample.apk")
                tail = "\n" + signing_verdict("sample.apk", True) + CLOSE + PAUSE
                self.assertTrue(run.out.startswith(head) and run.out.endswith(tail), run.out + run.err)
                zipalign_said = run.out[len(head):-len(tail)]
                self.assertTrue(zipalign_said.startswith("Verifying alignment of align/sample.apk (4)...\n"), run.out)
                self.assertTrue(zipalign_said.endswith("Verification successful\n"), run.out)
                self.assertEqual((run.err, run.status), ("", 0))

                files = self.after()
                self.assertNotIn("align/", files)
                self.assertIn("signed/app.apk.idsig", files)
                status, digest, said = self.material.verify(self.scratch.path("signed", "app.apk"))
                self.assertEqual(status, 0, said)
                self.assertEqual(digest, self.material.certificate_digest, said)


if __name__ == "__main__":
    unittest.main()
