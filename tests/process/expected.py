"""What the programs themselves write, as Unicode text with "\n" line ends, written once for
the process tests, the device tests and the benchmark. Where a program has a default and a
named form, serial None is the default form. The interpreter's "not found" is the harness's,
as it differs between the platforms."""
from programs import PROGRAMS

# What a program with too few arguments writes on the error stream (its row's usage, then the
# line end); the others have none.
USAGES = {p.name: p.usage + "\n" for p in PROGRAMS if p.usage}

def device_word(value):
    """A value as one word for the device's shell, as the programs put it into an adb shell line:
    single-quoted when it holds a character outside the safe set, else as typed."""
    safe = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@%+=:,./_-")
    if value and all(c in safe for c in value):
        return value
    return "'" + value.replace("'", "'\\''") + "'"


# What a program writes instead of running anything when an argument cannot reach its tool.
def line_break_refusal(position):
    return f"错误: 第{position}个参数含有回车或换行符，命令解释器无法把它交给工具；没有运行任何命令。\n"


def too_long_refusal(position):
    return f"错误: 第{position}个参数太长，命令解释器无法把它完整交给工具；没有运行任何命令。\n"


def special_file_refusal(path, kind):
    """The signing's, for a device, FIFO or socket (or a Windows device name) at the output path."""
    return f"文件系统错误: \"{path}\"是{kind}，不是文件，签名不会写到那里；没有运行任何工具。\n"


def scratch_refusal(path):
    """quillpush's, for a package that is its own scratch file."""
    return f"错误: APK路径\"{path}\"是本程序自己的临时文件，签名前后都会被删除；没有运行任何命令。\n"


# What the two installing programs have written of their message when they find that an
# argument cannot be used: the text before the package, then the line end.
CUT_SHORT = {"cargodrop": "\n开始安装\"\n", "quillpush": "\n开始签名并安装\"\n"}

# The pause: Windows' cmd writes the first, the POSIX stand-in interpreter the second.
WINDOWS_PAUSE = "请按任意键继续..."
POSIX_PAUSE = "请按任意键继续. . . "

# What clearing a terminal writes: cursor home, then the screen and the scrollback erased.
CLEAR = "\x1b[H\x1b[2J\x1b[3J"

OPEN = "\n" + "=" * 32 + "开始" + "=" * 32 + "\n\n"
CLOSE = "\n\n" + "=" * 32 + "结束" + "=" * 32 + "\n"


def signing_start(package):
    return "\n开始签名\"" + package + "\"。\n"


# After the package: whether the signing worked.
VERDICTS = {True: " --签名成功! ", False: " --签名失败! "}


def signing_verdict(package, ok):
    """From the end of the sign command's output to the end of the signing operation."""
    return "\n\n" + package + VERDICTS[ok] + "\n\n"


def cargodrop_message(package, serial=None):
    to = "" if serial is None else "到设备 \"" + serial + "\""
    return "\n开始安装\"" + package + "\"" + to + "\n\n"


def quillpush_message(package, serial=None):
    to = "" if serial is None else "到指定设备\"" + serial + "\""
    return "\n开始签名并安装\"" + package + "\"" + to + "。"


DEVPROBE_BAR = "=" * 22

# Per query: what the default form's echo writes, what the named form's echo writes, and the
# words after "shell". The named labels of rows 1 and 2 have no colon, and row 4's "echo. "
# writes a blank before its line end.
DEVPROBE_ROWS = [
    ("\n设备型号：\n", "\n设备型号\n", ["getprop", "ro.product.model"]),
    ("\n设备制造商：\n", "\n设备制造商\n", ["getprop", "ro.product.manufacturer"]),
    ("\nAndoid版本：\n", "\nAndoid版本：\n", ["getprop", "ro.build.version.release"]),
    ("\nCPU信息：\n", " \nCPU信息：\n", ["cat", "/proc/cpuinfo"]),
    ("\n内存信息：\n", "\n内存信息：\n", ["cat", "/proc/meminfo"]),
    ("\n存储空间使用状况：\n", "\n存储空间使用状况：\n", ["df"]),
    ("\n当前DPI：\n", "\n当前DPI：\n", ["wm", "density"]),
    ("\n屏幕分辨率：\n", "\n屏幕分辨率：\n", ["wm", "size"]),
    ("\n当前电量与充电状态：\n", "\n当前电量与充电状态：\n", ["dumpsys", "battery"]),
]


def _devprobe_title(serial):
    title = "设备信息" if serial is None else "\"" + serial + "\"的设备信息"
    return DEVPROBE_BAR + title + DEVPROBE_BAR


def devprobe_head(serial=None):
    return "\n" + _devprobe_title(serial) + "\n\n"


def devprobe_tail(serial=None):
    """The closing title; the pause follows."""
    return "\n\n" + _devprobe_title(serial) + "\n" + ("" if serial is None else "\n")


def devprobe_report(serial, answers):
    """devprobe's whole output up to the pause: its own lines, the echoed labels and what each
    query answered, in the order of DEVPROBE_ROWS."""
    rows = "".join((plain if serial is None else named) + answer
                   for (plain, named, _), answer in zip(DEVPROBE_ROWS, answers))
    return devprobe_head(serial) + rows + devprobe_tail(serial)


def paneset_message(serial, width, height):
    head = "\n更改分辨率为" if serial is None else "\n更改指定设备\"" + serial + "\"的分辨率为"
    return head + "\n\n宽:" + width + "\n高:" + height + "\n"


def panerevert_message(serial=None):
    """The default form says it before adb runs, the named form after."""
    return "\n重置设备分辨率。\n" if serial is None else "\n重置设备\"" + serial + "\"的分辨率。\n\n"


def scalewise_message(serial, value, reset=False):
    if serial is None:
        return "\n已重置DPI。\n" if reset else "\n更改DPI数值： " + value + "\n"
    if reset:
        return "\n已重置指定设备\"" + serial + "\"的DPI。\n"
    return "\n更改指定设备\"" + serial + "\"的DPI数值： " + value + "\n"


def keyswitch_message(serial, identifier):
    if serial is None:
        return "\n尝试激活输入法: \"" + identifier + "\"\n\n"
    return "\n尝试激活设备\"" + serial + "\"的输入法: \"" + identifier + "\"\n\n"


def conchline_title(serial=None):
    name = "ADB Shell" if serial is None else "\"" + serial + "\"的Shell"
    return name + "\n(输入exit退出)\n"


def airtether_message(target):
    return "\n尝试连接到" + target + "中(注意:可能不适用于Android11及以上的设备)......\n\n"


def airtether_output(target, adb_said):
    """airtether's whole output up to the pause, around what adb said."""
    return OPEN + airtether_message(target) + adb_said + "\n" + CLOSE


DAEMONKICK_START = "\n重启ADB服务中......\n\n"
DAEMONKICK_DONE = "\nADB服务重启完成！\n"


def missing_key_hint(folder, command):
    """What the signing programs write on the error stream before the tools when no key pair
    is in the current directory nor in `folder`; `command` makes one."""
    return (f"错误: 当前文件夹和\"{folder}\"里都没有测试密钥(testkey.pk8和testkey.x509.pem)，签名会失败；"
            f"生成密钥的命令: {command}\n")
