"""The package manager (`pm`, `cmd package`, the binder bridge's `package`): installs judged
as a phone judges them, then against the app already installed; uninstall; the list."""
import base64
import collections
import hashlib

from .judging import STAGED, Accepted, ToolFailure, verdict
from .shell import Input, Work, command, service


FAILED_UPDATE = ("INSTALL_FAILED_UPDATE_INCOMPATIBLE: Existing package {name} signatures do not match "
                 "newer version; ignoring!")
FAILED_DOWNGRADE = ("INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: Update version code {new} is older "
                    "than current {old}")


# An installed app: its signers' certificate digests, its versionCode and where its file is.
Installed = collections.namedtuple("Installed", "certificates version_code path")


# The apps of the system image, each with where its file is; one platform key signs them all.
SYSTEM_PACKAGES = {
    "android": "/system/framework/framework-res.apk",
    "com.android.inputmethod.latin": "/system/app/LatinIME/LatinIME.apk",
    "com.android.inputmethod.pinyin": "/system/app/PinyinIME/PinyinIME.apk",
    "com.android.settings": "/system/priv-app/Settings/Settings.apk",
    "com.android.shell": "/system/priv-app/Shell/Shell.apk",
    "com.google.android.googlequicksearchbox": "/system/priv-app/Velvet/Velvet.apk",
}
PLATFORM_CERTIFICATE = "c8a2e9bccf597c2fb6dc66bee293fc13f2fc47ec77bc6b2b0d52c11f51192ab8"
SYSTEM_VERSION_CODE = 30
# pm install's switches, and those that take a value
INSTALL_SWITCHES = {"-l", "-r", "-t", "-f", "-d", "-g", "-s", "--dont-kill", "--instant", "--full"}
INSTALL_OPTIONS = {"-i", "-S", "-p", "--user", "--install-location", "--abi", "--originating-uri",
                   "--referrer", "--pkg", "--install-reason"}
LIST_SWITCHES = {"-f", "-3", "-s", "--show-versioncode"}
PM_USAGE = ("usage: pm install [-t] [-d] [-S SIZE] [PATH]\n       pm uninstall PACKAGE\n"
            "       pm list packages [-f] [-3] [-s] [--show-versioncode] [FILTER]\n")


def system_app(name):
    return Installed(frozenset({PLATFORM_CERTIFICATE}), SYSTEM_VERSION_CODE, SYSTEM_PACKAGES[name])


@command("pm")
@service("package")
def cmd_pm(state, args):
    """The package manager's shell command; an install answers Input or Work."""
    verb, rest = (args[0], args[1:]) if args else ("", [])
    if verb == "install":
        return pm_install(state, rest)
    if verb == "uninstall" and rest:
        if rest[-1] not in state.packages:
            return "Failure [DELETE_FAILED_INTERNAL_ERROR]\n"
        del state.packages[rest[-1]]
        return "Success\n"
    if verb == "list" and rest[:1] == ["packages"]:
        return pm_list_packages(state, rest[1:])
    if verb == "list" and rest:
        return f"Error: unknown list type '{rest[0]}'\n"
    return PM_USAGE


def pm_list_packages(state, args):
    """`pm list packages`: `package:NAME` a line, with -f its file first (`FILE=NAME`); -3 only
    the apps installed, -s only the system's; a filter keeps the names that contain it."""
    switches = [a for a in args if a.startswith("-")]
    for switch in switches:
        if switch not in LIST_SWITCHES:
            return f"Error: Unknown option: {switch}\n"
    filters = [a for a in args if not a.startswith("-")]
    apps = {} if "-3" in switches else {name: system_app(name) for name in SYSTEM_PACKAGES}
    if "-s" not in switches:
        apps.update(state.packages)
    elif "-3" in switches:
        apps = {}
    lines = []
    for name in sorted(apps):
        if filters and filters[0] not in name:
            continue
        app = apps[name]
        line = "package:" + (f"{app.path}=" if "-f" in switches else "") + name
        if "--show-versioncode" in switches:
            line += f" versionCode:{app.version_code}"
        lines.append(line + "\n")
    return "".join(lines)


def pm_install(state, args):
    """`pm install [OPTIONS] PATH`, or with `-S SIZE` the package from standard input, as adb
    streams it. The state's lock is held here; the judging runs as Work."""
    switches, size, path = set(), None, None
    at = 0
    while at < len(args):
        arg = args[at]
        if arg in INSTALL_SWITCHES:
            switches.add(arg)
        elif arg in INSTALL_OPTIONS and at + 1 < len(args):
            at += 1
            if arg == "-S":
                if not args[at].isdigit():
                    return f"Error: invalid size {args[at]}\n"
                size = int(args[at])
        elif arg.startswith("-") or at != len(args) - 1:
            return PM_USAGE
        else:
            path = arg
        at += 1
    if size is None and path is None:
        return "Error: must either specify a package size or an APK file\n"
    state.sessions += 1
    staged = f"/data/app/vmdl{state.sessions}.tmp/base.apk"
    sdk = state.props["ro.build.version.sdk"]
    downgrade = "-d" in switches

    def install(read, source):
        return Work(lambda: install_judged(state, read, source, staged, sdk, downgrade))
    if size is not None:
        return Input(size, lambda data: install(lambda: data, staged))

    def read_file():
        with state.lock:
            return state.files.get(path)
    return install(read_file, path)


def app_path(name, staged):
    """Where an installed app's file is, in two folders of random names as on Android 11."""
    def random_name(salt):
        digest = hashlib.sha256(f"{staged}\0{name}\0{salt}".encode()).digest()
        return base64.urlsafe_b64encode(digest[:16]).decode()
    return f"/data/app/~~{random_name(1)}/{name}-{random_name(2)}/base.apk"


def install_judged(state, read, source, staged, sdk, downgrade):
    """The phone's verdict on the package `read()` gives (None: no such file), then against the
    app of that name already there: a lower versionCode (unless -d, as a debuggable phone
    allows), what the install's parse refuses, another set of signers. Nothing is installed
    that the tools have not judged."""
    if state.before_install is not None:
        state.before_install()
    data = read()
    if data is None:
        return f"Failure [INSTALL_FAILED_INVALID_URI: Unable to open file: {source}]\n"
    try:
        found = verdict(data, sdk)
    except ToolFailure as e:
        with state.lock:
            state.note(f"{source}: cannot judge the package ({e}); nothing installed")
        return f"Failure [INSTALL_FAILED_INTERNAL_ERROR: {e}]\n"
    if not isinstance(found, Accepted):
        return f"Failure [{found.replace(STAGED, staged)}]\n"
    with state.lock:
        known = state.packages.get(found.name)
        if known is None and found.name in SYSTEM_PACKAGES:
            known = system_app(found.name)
        if known is not None and found.version_code < known.version_code and not downgrade:
            return f"Failure [{FAILED_DOWNGRADE.format(new=found.version_code, old=known.version_code)}]\n"
        if found.refusal is not None:
            return f"Failure [{found.refusal.replace(STAGED, staged)}]\n"
        if known is not None and known.certificates != found.certificates:
            return f"Failure [{FAILED_UPDATE.format(name=found.name)}]\n"
        state.packages[found.name] = Installed(found.certificates, found.version_code,
                                               app_path(found.name, staged))
        state.installed.append((source, data))
    return "Success\n"
