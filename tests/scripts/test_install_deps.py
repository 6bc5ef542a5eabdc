"""scripts/install-deps.sh as an ordinary account: what is installed is read from dpkg, not
from PATH, so nothing is asked for when it is all there; what is missing (in a copy of this
machine's dpkg database that says so) is said in one line, before sudo is asked, or with the
command to run as root where there is no sudo."""
import os
import re
import shutil
import unittest

from accounts import ordinary_folder, run_as_ordinary

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "install-deps.sh")
# An ordinary account's PATH: no /usr/sbin, where locale-gen lives.
USER_PATH = "/usr/local/bin:/usr/bin:/bin"
DPKG = "/var/lib/dpkg"


def executable(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o755)


class InstallDeps(unittest.TestCase):
    def setUp(self):
        self.dir = ordinary_folder()
        self.addCleanup(shutil.rmtree, self.dir, True)
        # A copy the ordinary account may read, wherever the work tree lies.
        self.script = os.path.join(self.dir, "install-deps.sh")
        shutil.copy(SCRIPT, self.script)
        os.chmod(self.script, 0o755)
        self.log = os.path.join(self.dir, "sudo.log")
        self.tools = os.path.join(self.dir, "tools")
        os.mkdir(self.tools)

    def stand_in_sudo(self):
        # Records what it is asked to run, says so on the error stream, and runs nothing.
        executable(os.path.join(self.tools, "sudo"),
                   f'#!/bin/sh\nprintf "%s\\n" "$*" >>"{self.log}"\necho "sudo: $*" >&2\n')

    def sudo_calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()

    def run_script(self, path, windows="0", env=None):
        env = {"PATH": path, "HOME": self.dir, "LANG": "C.UTF-8", "SUITE_WINDOWS": windows, **(env or {})}
        return run_as_ordinary([self.script], env)

    def dpkg_saying(self, statuses):
        """This machine's dpkg database with the status of some packages changed (DPKG_ADMINDIR,
        which dpkg-query reads), and a PATH of only the tools the script runs (so that no sudo
        of this machine is on it)."""
        for tool in ("bash", "env", "sed", "grep", "locale", "id", "dirname", "dpkg-query"):
            os.symlink(shutil.which(tool, path=USER_PATH), os.path.join(self.tools, tool))
        with open(os.path.join(DPKG, "status"), encoding="utf-8") as f:
            database = f.read()
        for package, status in statuses.items():
            database, found = re.subn(rf"(^Package: {re.escape(package)}\n(?:.+\n)*?Status: ).+\n", rf"\g<1>{status}\n",
                                      database, count=1, flags=re.M)
            self.assertEqual(found, 1, f"{package} is not in this machine's dpkg database")
        admindir = os.path.join(self.dir, "dpkg")
        os.mkdir(admindir)
        with open(os.path.join(admindir, "status"), "w", encoding="utf-8") as f:
            f.write(database)
        return {"DPKG_ADMINDIR": admindir}

    def test_with_everything_installed_nothing_is_asked_for(self):
        self.stand_in_sudo()
        run = self.run_script(f"{self.tools}:{USER_PATH}", windows=os.environ.get("SUITE_WINDOWS", "1"))
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))
        self.assertEqual(self.sudo_calls(), [])

    def test_a_package_whose_triggers_are_pending_is_there(self):
        # as while another dpkg run goes on
        self.stand_in_sudo()
        run = self.run_script(self.tools, env=self.dpkg_saying(
            {"man-db": "install ok triggers-pending\nTriggers-Pending: /usr/share/man"}))
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.sudo_calls(), [])

    def test_what_dpkg_says_of_a_package(self):
        apt = "env DEBIAN_FRONTEND=noninteractive apt-get"
        asked = [f"{apt} update", f"{apt} install -y --no-install-recommends zip"]
        cases = [
            # status in dpkg's database, what sudo is asked for
            ("install ok installed", []),
            ("install ok unpacked", []),  # dpkg still configures it: its files are there
            ("install ok half-configured", []),
            ("install ok not-installed", asked),  # selected, never installed
            ("deinstall ok config-files", asked),
            ("purge ok not-installed", asked),
        ]
        for status, wanted in cases:
            with self.subTest(status=status):
                shutil.rmtree(self.tools)
                os.mkdir(self.tools)
                shutil.rmtree(os.path.join(self.dir, "dpkg"), ignore_errors=True)
                if os.path.exists(self.log):
                    os.remove(self.log)
                self.stand_in_sudo()
                run = self.run_script(self.tools, env=self.dpkg_saying({"zip": status}))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(self.sudo_calls(), wanted, run.stderr)

    def test_a_missing_package_is_named_before_sudo_is_asked(self):
        self.stand_in_sudo()
        run = self.run_script(self.tools, env=self.dpkg_saying({"zip": "deinstall ok config-files"}))
        self.assertEqual(run.returncode, 0, run.stderr)
        apt = "env DEBIAN_FRONTEND=noninteractive apt-get"
        self.assertEqual(run.stderr.splitlines(), ["install-deps: installing through sudo: the build and its tests need zip",
                                                   f"sudo: {apt} update",
                                                   f"sudo: {apt} install -y --no-install-recommends zip"])

    def test_without_sudo_the_line_names_the_command_for_root_and_the_status_is_1(self):
        run = self.run_script(self.tools, env=self.dpkg_saying({"zip": "deinstall ok config-files"}))
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.splitlines(),
                         [f"install-deps: the build and its tests need zip; run as root: {self.script} "
                          "(or SUITE_WINDOWS=0 to leave the Windows build out)"])


if __name__ == "__main__":
    unittest.main()
