"""scripts/make-test-key.sh never replaces a key file that is there: packages signed with the
old key would no longer update."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make-test-key.sh")
KEY, CERT = "testkey.pk8", "testkey.x509.pem"


class ExistingKeys(unittest.TestCase):
    def test_a_file_of_the_pair_that_is_there_stays_as_it_is(self):
        cases = [
            # files there, options, status, a line about it
            ({KEY: b"old key", CERT: b"old cert"}, [], 1, True),
            ({KEY: b"old key", CERT: b"old cert"}, ["--if-missing"], 0, False),
            ({KEY: b"old key"}, [], 1, True),
            ({KEY: b"old key"}, ["--if-missing"], 0, True),
            ({CERT: b"old cert"}, ["--if-missing", "--readable"], 0, True),
        ]
        for files, options, status, said in cases:
            with self.subTest(files=sorted(files), options=options):
                folder = tempfile.mkdtemp(prefix="keys-")
                self.addCleanup(shutil.rmtree, folder, True)
                for name, content in files.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(content)
                run = subprocess.run([SCRIPT, *options, folder], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual("exists already" in run.stderr, said, run.stderr)
                found = {}
                for name in os.listdir(folder):
                    with open(os.path.join(folder, name), "rb") as f:
                        found[name] = f.read()
                self.assertEqual(found, files, "a key file was made or replaced")


if __name__ == "__main__":
    unittest.main()
