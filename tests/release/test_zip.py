"""The Windows zip in dist/: its files, the read-me for Chinese Windows, every program run
under Wine from a folder whose path holds blanks and Chinese, the version resources and the
DLLs the programs import."""
import os
import re
import shutil
import struct
import subprocess
import unittest
import zipfile

from release import PROGRAMS, SYNOPSES, VERSION, ZIP, ZIP_FOLDER, ReleaseTest, require

from expected import USAGES  # noqa: E402  (SUITE_TARGET=windows: the programs run under Wine)
from processes import marker  # noqa: E402
from scratch import Scratch, put  # noqa: E402
from signing_support import PLACEHOLDERS  # noqa: E402
from target import STANDIN  # noqa: E402
from wine import windows_path  # noqa: E402

# Windows' own DLLs; MinGW's runtime DLLs (libstdc++, libgcc, libwinpthread) must not be imported.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "user32.dll", "advapi32.dll",
               "shell32.dll", "ws2_32.dll", "ntdll.dll"}
API_SET = re.compile(r"^api-ms-win-[a-z0-9-]+\.dll$")
JOBS = {p.name: p.job_zh for p in PROGRAMS}


class ZipTest(ReleaseTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        require(ZIP, "the Windows zip")
        cls.archive = zipfile.ZipFile(ZIP)

    @classmethod
    def tearDownClass(cls):
        cls.archive.close()


class Contents(ZipTest):
    def test_the_programs_and_the_read_me_in_one_folder(self):
        files = {n for n in self.archive.namelist() if not n.endswith("/")}
        self.assertEqual(files, {f"{ZIP_FOLDER}/{p}.exe" for p in SYNOPSES} | {f"{ZIP_FOLDER}/README.txt"})

    def test_read_me_is_code_page_936_with_crlf(self):
        data = self.archive.read(f"{ZIP_FOLDER}/README.txt")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a line end without CR")
        self.assertTrue(data.endswith(b"\r\n"))
        with self.assertRaises(UnicodeDecodeError):
            data.decode("utf-8")
        text = data.decode("gbk")
        for word in ("apksigner.jar", "testkey.pk8", "testkey.x509.pem", "当前文件夹", "程序所在的文件夹", "PATH",
                     "adb", "zipalign", "java", "quillpush.exe", "cargodrop.exe", "按任意键", VERSION):
            self.assertIn(word, text)
        # The list of programs: name, job and synopsis, the columns aligned on the console.
        head = "这些程序各用一条命令完成一件 Android 设备上的日常工作：\r\n"
        listed = text[text.index(head) + len(head):].split("\r\n\r\n")[0].split("\r\n")
        self.assertEqual([re.fullmatch(r"  (\S+) +(\S+) +(.+)", line).groups() for line in listed],
                         [(p.name, p.job_zh, p.synopsis) for p in PROGRAMS])
        # In code page 936 a character's bytes are its columns on the console.
        columns = {len(line.encode("gbk")) - len(p.synopsis.encode("gbk")) for line, p in zip(listed, PROGRAMS)}
        self.assertEqual(len(columns), 1, "the synopses do not start in one column")


def version_resource(data):
    """The fixed file version and the strings of a VS_VERSIONINFO block."""
    strings, fixed = {}, None

    def node(offset):
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        end = offset + length
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value = (key_end + 2 + 3) & ~3
        return key, value, value_length, kind, end

    def children(start, end):
        start = (start + 3) & ~3
        while start < end:
            yield start
            start = (node(start)[4] + 3) & ~3

    key, value, value_length, _, end = node(0)
    assert key == "VS_VERSION_INFO", key
    signature, _, ms, ls = struct.unpack_from("<IIII", data, value)
    assert signature == 0xFEEF04BD, hex(signature)
    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    for child in children(value + value_length, end):
        name, cvalue, _, _, cend = node(child)
        if name != "StringFileInfo":
            continue
        for table in children(cvalue, cend):
            _, tvalue, _, _, tend = node(table)
            for entry in children(tvalue, tend):
                k, v, vlen, _, _ = node(entry)
                strings[k] = data[v:v + 2 * vlen].decode("utf-16-le").rstrip("\0")
    return fixed, strings


class Programs(ZipTest):
    def setUp(self):
        self.scratch = self.enterContext(Scratch())
        # Unpacked where a user might: a folder with blanks and Chinese in its path, the
        # programs run from there (it is their current folder too).
        place = os.path.join(self.scratch.dir, "我的 工具", "安卓 控制台")
        self.archive.extractall(place)
        self.scratch.work = os.path.join(place, ZIP_FOLDER)

    def run_here(self, program, *args):
        return self.scratch.run(program, *args, folder=self.scratch.work)

    def test_each_program_under_wine(self):
        for program in SYNOPSES:
            with self.subTest(program=program):
                run = self.run_here(program)
                if program in USAGES:
                    self.assertEqual(run.err, USAGES[program])
                    self.assertNotIn("<adb>", run.out)
                    self.assertEqual(run.status, 2)
                else:
                    # a program that needs no argument goes straight to adb (its own test
                    # holds which line)
                    self.assertRegex(run.out, r"(?m)^<adb>")
                    self.assertEqual(run.status, 0, run.err)

    def test_a_package_dropped_onto_quillpush_with_everything_beside_the_programs(self):
        # As Explorer starts it: the package's full path, another current folder, and the
        # tools, the jar and the key pair only beside the programs.
        place = self.scratch.work
        for tool in ("adb", "zipalign", "java"):
            shutil.copy(STANDIN, os.path.join(place, tool + ".exe"))
        put(place, PLACEHOLDERS)
        self.scratch.work = os.path.join(self.scratch.dir, "下载 文件")
        put(self.scratch.work, {"demo.apk": b"package"})
        package = windows_path(os.path.join(self.scratch.work, "demo.apk"))
        nothing = os.path.join(self.scratch.dir, "nothing")  # PATH holds no tool
        os.mkdir(nothing)
        run = self.scratch.run("quillpush", package, folder=place, path=nothing)
        self.assertEqual((run.status, run.err), (0, ""), run.out)
        beside = {name: windows_path(os.path.join(place, name)) for name in PLACEHOLDERS}
        for tool_run in (marker("zipalign", "-p", "-v", "4", package, "align\\\\demo.apk"),
                         marker("java", "-jar", beside["apksigner.jar"], "sign", "--key", beside["testkey.pk8"],
                                "--cert", beside["testkey.x509.pem"], "--out", "Dist\\Signed.apk", "align\\\\demo.apk"),
                         marker("adb", "install", "-t", "Dist\\Signed.apk"),
                         f"{package} --签名成功! "):
            self.assertIn(tool_run, run.out)

    def test_airtether_runs_adb_once(self):
        run = self.run_here("airtether", "192.0.2.10", ":5555")
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(run.out.count("<adb>"), 1, run.out)
        self.assertIn(marker("adb", "connect", "192.0.2.10:5555"), run.out)

    def test_version_resources(self):
        for program in SYNOPSES:
            with self.subTest(program=program):
                exe = os.path.join(self.scratch.work, program + ".exe")
                data = subprocess.run(["wrestool", "--extract", "--raw", "--type=version", exe],
                                      capture_output=True, check=True).stdout
                fixed, strings = version_resource(data)
                numbers = tuple(int(n) for n in VERSION.split("."))
                self.assertEqual(fixed, numbers + (0,) * (4 - len(numbers)))
                self.assertEqual({k: strings.get(k) for k in
                                  ("FileVersion", "ProductVersion", "OriginalFilename", "InternalName",
                                   "ProductName")},
                                 {"FileVersion": VERSION, "ProductVersion": VERSION,
                                  "OriginalFilename": program + ".exe", "InternalName": program,
                                  "ProductName": "Android console suite"})
                job = strings.get("FileDescription", "")
                self.assertRegex(job, r"[\u4e00-\u9fff]", "the job in Chinese")
                self.assertEqual(job, JOBS[program])

    def test_only_system_dlls_imported(self):
        for program in SYNOPSES:
            with self.subTest(program=program):
                exe = os.path.join(self.scratch.work, program + ".exe")
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe],
                                      capture_output=True, text=True, check=True).stdout
                dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump)}
                self.assertIn("kernel32.dll", dlls)
                self.assertEqual({d for d in dlls if d not in SYSTEM_DLLS and not API_SET.match(d)}, set())


if __name__ == "__main__":
    unittest.main()
