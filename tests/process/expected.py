"""What more than one program writes, as Unicode text with "\n" line ends: the banners, the
pause, the signing operation's lines and the frame's refusals. A program's own texts are in its
test file (test_<name>.py), where the device tests and the bench take them from. The
interpreter's "not found" is the harness's, as it differs between the platforms."""
from programs import PROGRAMS

# What a program with too few arguments writes on the error stream (its row's usage, then the
# line end); the others have none.
USAGES = {p.name: p.usage + "\n" for p in PROGRAMS if p.usage}

# What a program writes instead of running anything when an argument cannot reach its tool.
def line_break_refusal(position):
    return f"错误: 第{position}个参数含有回车或换行符，命令解释器无法把它交给工具；没有运行任何命令。\n"


def too_long_refusal(position):
    return f"错误: 第{position}个参数太长，命令解释器无法把它完整交给工具；没有运行任何命令。\n"


def special_file_refusal(path, kind):
    """The signing's, for a device, FIFO or socket (or a Windows device name) at the output path."""
    return f"文件系统错误: \"{path}\"是{kind}，不是文件，签名不会写到那里；没有运行任何工具。\n"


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


def missing_key_hint(folder, command):
    """What the signing programs write on the error stream before the tools when no key pair
    is in the current directory nor in `folder`; `command` makes one."""
    return (f"错误: 当前文件夹和\"{folder}\"里都没有测试密钥(testkey.pk8和testkey.x509.pem)，签名会失败；"
            f"生成密钥的命令: {command}\n")
