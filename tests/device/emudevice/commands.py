"""The device's small shell commands, answered from the state as a phone answers them."""
import posixpath

from .shell import SERVICES, Sleep, command
from .state import BATTERY_TEMPLATE, DF, DIRECTORIES, INPUT_METHODS


@command("getprop")
def cmd_getprop(state, args):
    if not args:
        return "".join(f"[{k}]: [{v}]\n" for k, v in sorted(state.props.items()))
    return state.props.get(args[0], args[1] if len(args) > 1 else "") + "\n"


@command("cat")
def cmd_cat(state, args):
    out = []
    for path in args:
        data = state.files.get(path)
        out.append(data.decode("utf-8", "replace") if data is not None
                   else f"cat: {path}: No such file or directory\n")
    return "".join(out)


@command("df")
def cmd_df(state, args):
    return DF


def _wm_setting(state, args, what, physical, override, valid):
    if not args:
        text = f"Physical {what}: {getattr(state, physical)}\n"
        if getattr(state, override):
            text += f"Override {what}: {getattr(state, override)}\n"
        return text
    if args[0] == "reset":
        setattr(state, override, None)
        return ""
    if not valid(args[0]):
        return f"Error: bad {what} {args[0]}\n"
    setattr(state, override, args[0])
    return ""


def _is_size(text):
    w, x, h = text.partition("x")
    return x == "x" and w.isdigit() and h.isdigit() and int(w) > 0 and int(h) > 0


@command("wm")
def cmd_wm(state, args):
    if args[:1] == ["size"]:
        return _wm_setting(state, args[1:], "size", "physical_size", "override_size", _is_size)
    if args[:1] == ["density"]:
        return _wm_setting(state, args[1:], "density", "physical_density", "override_density",
                           lambda t: t.isdigit() and int(t) > 0)
    return "usage: wm [size|density] [reset|VALUE]\n"


@command("dumpsys")
def cmd_dumpsys(state, args):
    if args == ["battery"]:
        return BATTERY_TEMPLATE.format(**state.battery)
    return f"Can't find service: {args[0] if args else ''}\n"


@command("ime")
def cmd_ime(state, args):
    """`ime list [-a] [-s]`, `ime enable ID`, `ime set ID`, with a phone's answers: only an
    installed method can be enabled, only an enabled one selected."""
    if args[:1] == ["list"] and set(args[1:]) <= {"-a", "-s"}:
        listed = INPUT_METHODS if "-a" in args else [i for i in INPUT_METHODS if i in state.ime_enabled]
        if "-s" in args:
            return "".join(f"{ime}\n" for ime in listed)
        return "".join(f"{ime}:\n  mId={ime}\n" for ime in listed)
    if len(args) == 2 and args[0] in ("enable", "set"):
        verb, ime = args
        state.ime_events.append((verb, ime))
        if verb == "enable":
            if ime not in INPUT_METHODS:
                return f"Unknown input method {ime} cannot be enabled for user #0\n"
            already = ime in state.ime_enabled
            if not already:
                state.ime_enabled.append(ime)
            return f"Input method {ime}: {'already' if already else 'now'} enabled for user #0\n"
        if ime not in state.ime_enabled:
            return f"Unknown input method {ime} cannot be selected for user #0\n"
        state.ime_selected = ime
        return f"Input method {ime} selected for user #0\n"
    return "usage: ime list [-a] [-s]\n       ime enable ID\n       ime set ID\n"


@command("cmd")
def cmd_cmd(state, args):
    """`cmd SERVICE ARGS`: a system service's own shell command, as the binder bridge runs it too."""
    if not args:
        return "cmd: No service specified; use -l to list all services\n"
    handler = SERVICES.get(args[0])
    if handler is None:
        return f"cmd: Can't find service: {args[0]}\n"
    return handler(state, args[1:])


@command("rm")
def cmd_rm(state, args):
    out = []
    for path in (a for a in args if not a.startswith("-")):
        if state.files.pop(path, None) is None and "-f" not in args:
            out.append(f"rm: {path}: No such file or directory\n")
    return "".join(out)


@command("echo")
def cmd_echo(state, args):
    return " ".join(args) + "\n"


@command("ls")
def cmd_ls(state, args):
    options = [a for a in args if a.startswith("-") and a != "-"]
    for option in options:
        unknown = option[1:].replace("1", "")
        if unknown:
            return f"ls: Unknown option '{unknown[0]}' (see \"ls --help\")\n"
    operands = [a for a in args if a not in options] or ["."]
    missing, files, folders = [], [], []
    for operand in operands:
        path = posixpath.normpath(posixpath.join("/", operand))
        if path.startswith("//"):
            path = path[1:]
        if path in DIRECTORIES:
            folders.append((operand, path))
        elif path in state.files:
            files.append(operand)
        else:
            missing.append(f"ls: {operand}: No such file or directory\n")
    listings = [name + "\n" for name in sorted(files)]
    for operand, path in sorted(folders):
        inside = path.rstrip("/") + "/"
        children = sorted({entry[len(inside):].split("/")[0] for entry in DIRECTORIES | state.files.keys()
                           if entry.startswith(inside) and entry != inside})
        shown = "".join(name + "\n" for name in children)
        if len(operands) > 1:
            shown = ("\n" if listings else "") + f"{operand}:\n" + shown
        listings.append(shown)
    return "".join(missing) + "".join(listings)


SLEEP_UNITS = {"": 1, "s": 1, "m": 60, "h": 3600, "d": 86400}


@command("sleep")
def cmd_sleep(state, args):
    if not args:
        return "sleep: Needs 1 argument\n"
    total = 0.0
    for arg in args:
        number, unit = (arg[:-1], arg[-1]) if arg[-1:] in SLEEP_UNITS else (arg, "")
        try:
            seconds = float(number) * SLEEP_UNITS[unit]
        except ValueError:
            return f"sleep: invalid number '{arg}'\n"
        if not seconds >= 0 or seconds == float("inf"):
            return f"sleep: invalid number '{arg}'\n"
        total += seconds
    return Sleep(total)
