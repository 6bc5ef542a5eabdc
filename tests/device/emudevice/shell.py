"""The device's shell: how a command line becomes words and a command, the tables in which
each command declares itself where it is defined, and what a command may answer."""
import shlex


class Sleep:
    """What `sleep` answers: the shell stream waits that long before it goes on."""

    def __init__(self, seconds):
        self.seconds = seconds


class Input:
    """A command that reads `count` bytes of its standard input first, then answers
    `then(data)` (any of these results)."""

    def __init__(self, count, then):
        self.count, self.then = count, then


class Work:
    """A command whose answer waits for a tool: `run()` gives the text, on a thread of its own
    and without the state's lock, so the connection serves its other streams meanwhile."""

    def __init__(self, run):
        self.run = run


COMMANDS = {}  # the shell commands, by name
SERVICES = {}  # the system services of `cmd` and the binder bridge, by name


def command(*names):
    """Declares a device shell command under its names. It runs with the state's lock held and
    answers text or a Sleep; one that needs more says so by what it answers: Input for its
    standard input, Work for what must wait for a tool."""
    def register(handler):
        for name in names:
            COMMANDS[name] = handler
        return handler
    return register


def service(*names):
    """Declares a system service's command (`cmd NAME`, `abb_exec:NAME`), as `command` does."""
    def register(handler):
        for name in names:
            SERVICES[name] = handler
        return handler
    return register


def resolved(result, stdin=b""):
    """A command's answer carried out here and now (text or a Sleep): Input from `stdin`, Work
    on this thread."""
    while isinstance(result, (Input, Work)):
        result = result.then(stdin[:result.count]) if isinstance(result, Input) else result.run()
    return result


def shell_words(line):
    """The words of a command line as a POSIX shell splits them, each operator (; & | and
    redirections) a word of its own; ValueError for an unterminated quote."""
    lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|<>()")
    lexer.whitespace_split = True
    return list(lexer)


def start_command(state, line):
    """Starts one device shell command line: its answer, text or one of the results above. The
    words of every line are logged, so a test sees what a value became on the device."""
    try:
        split = shell_words(line)
    except ValueError:
        return "/system/bin/sh: syntax error: unterminated quoted string\n"
    with state.lock:
        state.words.append(split)
    words = [w for w in shlex.split(line) if not w.startswith(("<", ">", "2>"))]
    return start_words(state, words)


def start_words(state, words):
    """Starts a command given as its words, as the shell or the binder bridge hands them over."""
    if not words:
        return ""
    name, args = words[0], words[1:]
    handler = COMMANDS.get(name)
    if handler is None:
        return f"/system/bin/sh: {name}: inaccessible or not found\n"
    with state.lock:
        return handler(state, args)


def start_service(state, words):
    """Starts a system service's command as the binder bridge hands it over (`abb_exec:`): the
    service's name and its arguments, with no shell in between."""
    return start_words(state, ["cmd", *words])


def run_command(state, line, stdin=b""):
    """Runs one device shell command line to its end: its output text, or a Sleep."""
    return resolved(start_command(state, line), stdin)
