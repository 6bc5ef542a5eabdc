"""Bash completion (packaging/bash-completion/android-console-suite, as the build writes it with
the programs' names) through bash's own
machinery: the file sourced, the function taken from `complete -p`, then called with the
COMP_* variables bash sets, with a stand-in adb on PATH; COMPREPLY read back."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from devicekit import DeviceProcessTest, device_state
from programs import NAMES
from scratch import put
from screen import Screen
from target import WINDOWS
from terminal import Terminal

HERE = os.path.dirname(os.path.abspath(__file__))
COMPLETION = os.path.join(os.environ.get("SUITE_BIN", ""), "..", "bash-completion", "android-console-suite")
PROGRAMS = NAMES

# A stand-in adb: logs its arguments, answers the two queries, and with ADB_HANG never ends
# (through a child, which holds the output open after the script itself is killed).
ADB = r"""#!/bin/sh
printf '%s\n' "$*" >>"$ADB_LOG"
[ -z "$ADB_HANG" ] || sleep 30
# A device's answers as the test wrote them, when it did (PATH holds no cat).
if [ -n "$ADB_SAYS" ]; then
    case "$*" in
    devices) printf 'List of devices attached\n'; answer=devices ;;
    *"shell ime list -a -s") answer=imes ;;
    esac
    while IFS= read -r line; do printf '%s\n' "$line"; done <"$ADB_SAYS/$answer"
    exit 0
fi
case "$*" in
devices) printf 'List of devices attached\nDEV01\tdevice\n127.0.0.1:41237\tdevice\nemulator-5554\toffline\nUNAUTH9\tunauthorized\n\n' ;;
"shell ime list -a -s") printf 'com.default.ime/.Main\r\n' ;;
"-s DEV01 shell ime list -a -s") printf 'com.one.ime/.A\ncom.one.ime/com.one.ime.B\n' ;;
"-s 127.0.0.1:41237 shell ime list -a -s") printf 'com.net.ime/.Net\n' ;;
*) echo "error: unknown command" >&2; exit 1 ;;
esac
"""
# Each program as a stand-in that only says it ran: completion must never start one. On the
# terminal it also writes its arguments, each ended by a NUL.
PROGRAM = "#!/bin/sh\nprintf '%s\\n' \"$0\" >>\"$RAN_LOG\"\n[ -z \"$ARGS_LOG\" ] || printf '%s\\0' \"$@\" >>\"$ARGS_LOG\"\n"

# Calls the completion function as bash does: $1 the command word, $2 the word completed,
# $3 the word before it. compopt works only while bash completes, so it is recorded instead.
# The file is sourced inside a function, as bash-completion loads it; HISTEXPAND turns on
# history expansion, as in an interactive shell.
DRIVER = r"""
compopt() { asked+="compopt $*"$'\n'; }
load() { source "$COMPLETION"; }
load || exit 1
[[ -z $HISTEXPAND ]] || set -H
read -ra registered <<<"$(complete -p "${1##*/}")"
for ((i = 0; i < ${#registered[@]}; i++)); do [[ ${registered[i]} == -F ]] && function=${registered[i + 1]}; done
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_POINT=${#COMP_LINE}
"$function" "$1" "$CURRENT" "${COMP_WORDS[COMP_CWORD - 1]}"
for word in "${COMPREPLY[@]}"; do printf '%s\0' "$word"; done
printf '%s' "$asked" >&2
"""

BREAKS = ":=<>"


def comp_words(line):
    """The words bash makes of a line for completion (as its own completion shows them):
    split at blanks, and a run of ':', '=', '<' or '>' outside quotes is a word of its own;
    quoted and backslash-escaped text stays in its word. A line ending in a blank completes
    an empty word."""
    words, word, quote, i = [], "", None, 0
    while i < len(line):
        c = line[i]
        if quote:
            word += c
            if c == quote:
                quote = None
        elif c == "\\":
            word += line[i:i + 2]
            i += 1
        elif c in "'\"":
            word += c
            quote = c
        elif c == " ":
            if word:
                words.append(word)
            word = ""
        elif c in BREAKS:
            if word:
                words.append(word)
            run = c
            while i + 1 < len(line) and line[i + 1] == c:
                i += 1
                run += c
            words.append(run)
            word = ""
        else:
            word += c
        i += 1
    if word or line.endswith(" "):
        words.append(word)
    return words


FILES = {"demo.apk": b"", "Other.APK": b"", "notes.txt": b"", "builds": None,
         "my apps/a b.apk": b"", "my apps/readme.txt": b"", "my\\dir/a.apk": b""}
SERIALS = ["DEV01", "127.0.0.1:41237"]
APKS = ["builds", "demo.apk", "my apps", "my\\dir", "Other.APK"]
DENSITIES = ["reset", "120", "160", "240", "320", "480", "640"]
FILENAMES = "compopt -o filenames\n"
DEVICES = ["devices"]
# What a device may answer: text that the shell would run, glob or split.
HOSTILE_SERIALS = ["$(touch${IFS}pwned)", "`touch pwned`", "x;touch pwned", "*", "my dev", "it's", 'a\\b"c',
                   "';touch pwned;'", '";touch pwned;"']
# ... or expand from the history when the line is entered (with `echo commit -m "fix"` there,
# the fifth makes `touch PWN` a command of its own), also beside quotes of both kinds.
BANG_SERIALS = ["!!", "!-1", "!x:s|a|b|", "a!b", "!echo:s|fix|;touch PWN;echo |", "b!", "it's!!", '"!$"']
# The input methods that pass for component names: a '$' (an inner class) must not expand.
HOSTILE_IMES = ["com.x/.Outer$Inner", "com.x/$HOME"]


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if WINDOWS:
            raise unittest.SkipTest("bash completion is for the POSIX programs")
        if shutil.which("bash") is None or shutil.which("timeout") is None:
            raise unittest.SkipTest("needs bash and coreutils' timeout")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="completion-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.work = os.path.join(self.dir, "work")
        put(self.work, FILES)
        self.tools = os.path.join(self.dir, "tools")
        os.mkdir(self.tools)
        for name, text in [("adb", ADB)] + [(p, PROGRAM) for p in PROGRAMS]:
            with open(os.path.join(self.tools, name), "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(os.path.join(self.tools, name), 0o755)
        # PATH holds these folders only, so that Debian's adb is never found (nor starts a server).
        self.no_adb = os.path.join(self.dir, "no-adb")
        os.mkdir(self.no_adb)
        for program in PROGRAMS:
            os.symlink(os.path.join(self.tools, program), os.path.join(self.no_adb, program))
        for tool in ("timeout", "sleep", "touch"):
            for folder in (self.tools, self.no_adb):
                os.symlink(shutil.which(tool), os.path.join(folder, tool))

    def device_says(self, devices=(), imes=()):
        """From now on the stand-in adb lists these serials (in state "device") and input methods."""
        says = os.path.join(self.dir, "says")
        os.makedirs(says, exist_ok=True)
        for name, lines in (("devices", [serial + "\tdevice" for serial in devices]), ("imes", imes)):
            with open(os.path.join(says, name), "w", encoding="utf-8") as f:
                f.write("".join(line + "\n" for line in lines))
        return says

    def complete(self, line, adb="answers", says=None, history=False):
        """Completes `line` (the cursor at its end), with history expansion on or off: the
        candidates, what went to the error stream, adb's argument lists, the programs run, and
        the seconds it took."""
        words = comp_words(line)
        logs = {name: os.path.join(self.dir, name + ".log") for name in ("adb", "ran")}
        for path in logs.values():
            open(path, "w").close()
        current = words[-1] if words[-1].strip(BREAKS) else ""
        env = {"PATH": self.no_adb if adb == "missing" else self.tools,
               "HOME": self.dir, "LANG": "C.UTF-8", "COMPLETION": COMPLETION, "COMP_LINE": line,
               "CURRENT": current, "ADB_LOG": logs["adb"], "RAN_LOG": logs["ran"]}
        if adb == "hangs":
            env["ADB_HANG"] = "1"
        if says:
            env["ADB_SAYS"] = says
        if history:
            env["HISTEXPAND"] = "1"
        start = time.monotonic()
        run = subprocess.run([shutil.which("bash"), "--norc", "--noprofile", "-c", DRIVER, "bash", *words],
                             cwd=self.work, env=env, capture_output=True, timeout=30)
        took = time.monotonic() - start
        self.assertEqual(run.returncode, 0, run.stderr)
        found = run.stdout.decode().split("\0")[:-1]
        with open(logs["adb"], encoding="utf-8") as a, open(logs["ran"], encoding="utf-8") as r:
            return found, run.stderr.decode(), a.read().splitlines(), r.read(), took

    def test_every_program_has_the_function(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                run = subprocess.run(["bash", "--norc", "--noprofile", "-c",
                                      'source "$0" && complete -p "$1"', COMPLETION, program],
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual((run.stdout, run.stderr, run.returncode),
                                 (f"complete -F _android_console_suite {program}\n", "", 0))

    def test_candidates_by_program_and_position(self):
        cases = [
            # line (cursor at the end), candidates, adb's runs, compopt asked for, adb stand-in
            # one argument is the package, two are a serial and the package: both are offered
            ("cargodrop ", SERIALS + APKS, DEVICES, FILENAMES),
            ("quillpush ", SERIALS + APKS, DEVICES, FILENAMES),
            ("cargodrop D", ["DEV01"], DEVICES, ""),
            ("cargodrop my", ["my apps", "my\\dir"], DEVICES, FILENAMES),
            ('cargodrop "my apps/', ["my apps/a b.apk"], DEVICES, FILENAMES),
            (r"cargodrop my\ apps/", ["my apps/a b.apk"], DEVICES, FILENAMES),
            ("cargodrop 'my apps'/a", ["my apps/a b.apk"], DEVICES, FILENAMES),
            # inside double quotes a backslash before an ordinary character stays; outside
            # quotes it is taken away
            ('cargodrop "my\\dir/a', ["my\\dir/a.apk"], DEVICES, FILENAMES),
            ("cargodrop 'my\\dir/a", ["my\\dir/a.apk"], DEVICES, FILENAMES),
            ("cargodrop my\\\\dir/a", ["my\\dir/a.apk"], DEVICES, FILENAMES),
            ("cargodrop my\\dir/a", [], DEVICES, ""),
            # bash splits at ':' and puts the candidate in place of what follows it
            ("cargodrop 127.0.0.1:4", ["41237"], DEVICES, ""),
            ("cargodrop 127.0.0.1:", ["41237"], DEVICES, ""),
            ("cargodrop DEV01 ", APKS, [], FILENAMES),
            ("quillpush 127.0.0.1:41237 d", ["demo.apk"], [], FILENAMES),
            ("cargodrop DEV01 demo.apk ", [], [], ""),
            ("/usr/bin/cargodrop DEV", ["DEV01"], DEVICES, ""),
            ("quillmark ", APKS, [], FILENAMES),
            ("quillmark demo.apk ", APKS + ["notes.txt"], [], FILENAMES),
            ("quillmark demo.apk my\\ apps/", ["my apps/a b.apk", "my apps/readme.txt"], [], FILENAMES),
            ("quillmark demo.apk out.apk ", [], [], ""),
            ("devprobe ", SERIALS, DEVICES, ""),
            ("devprobe </dev/nu", ["/dev/null"], [], FILENAMES),
            ("devprobe </dev/null ", SERIALS, DEVICES, ""),
            ("devprobe DEV01 ", [], [], ""),
            ("paneset ", SERIALS, DEVICES, ""),
            ("paneset DEV01 ", [], [], ""),
            ("panerevert 1", ["127.0.0.1:41237"], DEVICES, ""),
            ("conchline ", SERIALS, DEVICES, ""),
            ("scalewise ", SERIALS + DENSITIES, DEVICES, ""),
            ("scalewise 3", ["320"], DEVICES, ""),
            ("scalewise DEV01 ", DENSITIES, [], ""),
            ("scalewise DEV01 r", ["reset"], [], ""),
            # the identifier: the default device's, or that of the serial the line holds
            ("keyswitch ", SERIALS + ["com.default.ime/.Main"], DEVICES + ["shell ime list -a -s"], ""),
            ("keyswitch DEV01 ", ["com.one.ime/.A", "com.one.ime/com.one.ime.B"],
             ["-s DEV01 shell ime list -a -s"], ""),
            ("keyswitch DEV01 com.one.ime/c", ["com.one.ime/com.one.ime.B"], ["-s DEV01 shell ime list -a -s"], ""),
            ("keyswitch 127.0.0.1:41237 ", ["com.net.ime/.Net"], ["-s 127.0.0.1:41237 shell ime list -a -s"], ""),
            ("keyswitch DEV01 x y ", [], [], ""),
            ("airtether ", [], [], ""),
            ("airtether 192.0.2.10 ", [], [], ""),
            ("daemonkick ", [], [], ""),
        ]
        hanging = [
            # a hanging adb is given up on; without adb there are no devices
            ("cargodrop ", APKS, DEVICES, FILENAMES, "hangs"),
            ("keyswitch DEV01 ", [], ["-s DEV01 shell ime list -a -s"], "", "hangs"),
            ("keyswitch ", [], DEVICES + ["shell ime list -a -s"], "", "hangs"),
            ("cargodrop ", APKS, [], FILENAMES, "missing"),
            ("scalewise ", DENSITIES, [], "", "missing"),
        ]
        for line, candidates, adb_runs, compopt, *adb in cases + hanging:
            adb = adb[0] if adb else "answers"
            with self.subTest(line=line, adb=adb):
                found, err, ran_adb, ran_programs, took = self.complete(line, adb)
                self.assertEqual(sorted(found), sorted(candidates))
                self.assertEqual(err, compopt)
                self.assertEqual(ran_adb, adb_runs)
                self.assertEqual(ran_programs, "", "completion ran a program of the suite")
                if adb == "hangs":
                    # each query is given about a second (the stand-in would take 30)
                    self.assertGreater(took, 0.9 * len(adb_runs))
                    self.assertLess(took, 1.5 * len(adb_runs) + 0.5)

    def words_of(self, text):
        """The words bash makes of text on a command line, in the work folder."""
        run = subprocess.run([shutil.which("bash"), "--norc", "--noprofile", "-c",
                              'eval "words=($1)" && printf "%s\\0" "${words[@]}"', "bash", text],
                             cwd=self.work, env={"PATH": os.defpath}, capture_output=True, timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.decode().split("\0")[:-1]

    def test_what_a_device_says_is_inserted_as_data(self):
        # line, the quote the line leaves open (which readline closes after the candidate),
        # a device's answer, the word the program must get
        cases = [(line, quote, kind, said)
                 for line, quote in (("devprobe ", ""), ("devprobe '", "'"), ('devprobe "', '"'))
                 for kind, said in [("serial", serial) for serial in HOSTILE_SERIALS + BANG_SERIALS]]
        cases += [("keyswitch DEV01 ", "", "ime", ime) for ime in HOSTILE_IMES]
        cases += [('keyswitch DEV01 "', '"', "ime", ime) for ime in HOSTILE_IMES]
        for line, quote, kind, said in cases:
            with self.subTest(line=line, said=said):
                says = self.device_says(devices=[said] if kind == "serial" else ["DEV01"],
                                        imes=[said] if kind == "ime" else [])
                found, err, _, ran, _ = self.complete(line, says=says, history=True)
                self.assertEqual((err, ran), ("", ""))
                self.assertEqual(len(found), 1, found)
                typed = line.split(" ", 1)[1] if kind == "serial" else line.split(" ", 2)[2]
                # readline puts a candidate that starts with the open quote in place of it,
                # and closes no quote after one that ends with it
                if quote and found[0].startswith(quote):
                    typed = typed[:-1]
                closed = "" if found[0].endswith(quote) else quote
                self.assertEqual(self.words_of(typed + found[0] + closed), [said])
                self.assertFalse(os.path.exists(os.path.join(self.work, "pwned")))

    def test_the_history_character_where_bash_quotes_file_names(self):
        # With file names among the candidates bash quotes every candidate itself, and inside
        # double quotes it leaves the history character live: a serial holding one is not
        # offered there while history expansion is on.
        cases = [
            # line, history expansion on, candidates
            ('cargodrop "', True, APKS + ["DEV01"]),
            ('cargodrop "', False, APKS + ["DEV01", "a!b"]),
            ("cargodrop '", True, APKS + ["DEV01", "a!b"]),
            ("cargodrop ", True, APKS + ["DEV01", "a!b"]),
            # no file name among them: the serial quoted here, the quote closed for its '!'
            ('cargodrop "a', True, ['a"\\!"b']),
        ]
        says = self.device_says(devices=["DEV01", "a!b"])
        for line, history, candidates in cases:
            with self.subTest(line=line, history=history):
                found, err, _, ran, _ = self.complete(line, says=says, history=history)
                self.assertEqual(sorted(found), sorted(candidates))
                self.assertEqual((err, ran), (FILENAMES if "builds" in candidates else "", ""))

    def test_input_methods_that_are_no_component_name_are_not_offered(self):
        says = self.device_says(devices=["DEV01"], imes=["com.x/.A$(touch${IFS}pwned)", "com.x/.a b",
                                                         "com.x/`id`", "com.x/.A;id", "com.x/*"])
        self.assertEqual(self.complete("keyswitch DEV01 ", says=says)[0], [])

    def test_tab_and_enter_on_a_terminal_run_nothing_a_device_said(self):
        # An interactive bash with history expansion on, whose history holds the line that
        # BANG_SERIALS expand; prompt n is "[n]$ " (PROMPT_COMMAND counts them), and an
        # unfinished line is continued after "more> ".
        args_log = os.path.join(self.dir, "args.log")
        env = {"PATH": self.tools, "HOME": self.dir, "LANG": "C.UTF-8", "TERM": "dumb",
               "PROMPT_COMMAND": "((prompts++))", "PS1": "[$prompts]$ ", "PS2": "more> ",
               "INPUTRC": "/dev/null", "HISTFILE": "/dev/null", "ADB_LOG": os.devnull, "RAN_LOG": os.devnull,
               "ARGS_LOG": args_log, "ADB_SAYS": self.device_says()}
        term = Terminal(self, [shutil.which("bash"), "--norc", "--noprofile", "-i"], env, cwd=self.work)
        screen = Screen(term)
        prompt, _ = self.next_prompt(term, screen, 0)
        for line in (f"set -o histexpand; source {shlex.quote(COMPLETION)}", 'echo commit -m "fix"'):
            term.type(line + "\n")
            prompt, _ = self.next_prompt(term, screen, prompt)
        self.assertIn("commit -m fix", screen.rows())
        # what is typed before Tab, what the device lists, what the program must get
        tries = [(f"devprobe {quote}", [serial], [], [serial])
                 for quote in ("", "'", '"') for serial in HOSTILE_SERIALS + BANG_SERIALS]
        # the serial or the package: the serial's first character leaves no file name beside it
        tries += [(f"cargodrop {quote}{serial[0]}", [serial], [], [serial])
                  for quote in ("", "'", '"') for serial in BANG_SERIALS if serial[0] in "!a"]
        tries += [(f"keyswitch DEV01 {quote}", ["DEV01"], [ime], ["DEV01", ime])
                  for quote in ("", '"') for ime in HOSTILE_IMES]
        # then with another character for history expansion, and '!' an ordinary one
        percent = [(f"devprobe {quote}", [serial], [], [serial]) for quote in ("", "'", '"')
                   for serial in ("%%", "a%b", "%echo:s|fix|;touch PWN;echo |", "a!b")]
        for before, group in ((None, tries), ("histchars='%^#'", percent)):
            if before:
                term.type(before + "\n")
                prompt, _ = self.next_prompt(term, screen, prompt)
            for typed, devices, imes, program_got in group:
                prompt = self.check_tab_and_enter(term, screen, prompt, typed, devices, imes, program_got)
        term.type("exit\n")
        self.assertEqual(term.finish(), 0)

    def check_tab_and_enter(self, term, screen, prompt, typed, devices, imes, program_got):
        """At prompt `prompt`, with the device listing these serials and input methods: Tab
        and Enter after the typed text run the program, which gets `program_got`, and nothing
        else. The number of the prompt that follows."""
        args_log = os.path.join(self.dir, "args.log")
        after = prompt
        with self.subTest(typed=typed, devices=devices, imes=imes):
            self.device_says(devices, imes)
            open(args_log, "w").close()
            # what an earlier try made is not this one's
            for made in ("pwned", "PWN"):
                if os.path.exists(os.path.join(self.work, made)):
                    os.remove(os.path.join(self.work, made))
            # readline takes the keys in turn: Enter once Tab has put the candidate in
            term.type(typed + "\t\n")
            after, unfinished = self.next_prompt(term, screen, prompt)
            with open(args_log, encoding="utf-8") as f:
                got = f.read().split("\0")[:-1]
            self.assertEqual((got, unfinished), (program_got, False), "\n".join(screen.rows()))
            for made in ("pwned", "PWN"):
                self.assertFalse(os.path.exists(os.path.join(self.work, made)), made)
        return after

    def next_prompt(self, term, screen, after):
        """Waits until the cursor's row shows a prompt numbered above `after`; a line that
        Enter left unfinished (an open quote) is given up with Ctrl+C. The prompt's number,
        and whether a line was left unfinished."""
        unfinished = False
        deadline = time.monotonic() + 10
        while True:
            rows = screen.rows()
            cursor = screen.screen.cursor.y
            row = rows[cursor] if cursor < len(rows) else ""
            shown = re.match(r"\[(\d+)\]\$", row)
            if shown and int(shown.group(1)) > after:
                return int(shown.group(1)), unfinished
            if row.startswith("more>") and not unfinished:
                term.type("\x03")
                unfinished = True
            self.assertLess(time.monotonic(), deadline, "\n".join(rows))
            term._read(0.1)


class CompletionOnTheDevice(DeviceProcessTest):
    def test_keyswitch_offers_the_input_methods_the_emulated_device_lists(self):
        # every input method installed, also those not enabled, which keyswitch is for
        self.tether()
        enabled = self.adb("-s", self.serial, "shell", "ime", "list", "-s").stdout.decode().split()
        listed = self.adb("-s", self.serial, "shell", "ime", "list", "-a", "-s").stdout.decode().split()
        self.assertEqual((enabled, listed), (device_state.INPUT_METHODS[:2], device_state.INPUT_METHODS))
        for line, candidates in ((f"keyswitch {self.serial} ", listed), ("keyswitch ", [self.serial] + listed)):
            with self.subTest(line=line):
                env = {**self.server.env, "PATH": os.pathsep.join([self.server.path(), "/usr/bin", "/bin"]),
                       "LANG": "C.UTF-8", "COMPLETION": COMPLETION, "COMP_LINE": line, "CURRENT": ""}
                run = subprocess.run([shutil.which("bash"), "--norc", "--noprofile", "-c", DRIVER, "bash",
                                      *comp_words(line)], env=env, capture_output=True, timeout=30)
                self.assertEqual(run.stdout.decode().split("\0")[:-1], candidates, run.stderr)


if __name__ == "__main__":
    unittest.main()
