#include "frame/platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "frame/exec_limits.hpp"
#include "frame/interpreter_syntax.hpp"
#include "frame/platform/console.hpp"
#include "frame/platform/terminal_posix.hpp"

extern char** environ;

// The stand-in command interpreter's running part: builtins on the terminal, tools started
// without any shell, and what the kernel lets them start with.
namespace frame::platform {

namespace {

// The interpreter's own output, written as cmd's would be: the frame's line tracking
// does not see it.
void write_out(std::string_view text) {
    write_text(stream::out, text);
    flush_text(stream::out);
}

// The interpreter's own error lines, after whatever the output stream still holds.
void write_error(const std::string& text) {
    flush_text(stream::out);
    write_text(stream::err, text + "\n");
    flush_text(stream::err);
}

void pause() {
    write_out("请按任意键继续. . . ");
    read_one_key();
    write_out("\n");
}

void clear_screen() {
    if (!isatty(STDOUT_FILENO)) return;
    write_out("\x1b[H\x1b[2J\x1b[3J");
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : "";
    // PATH alone, as a POSIX shell looks: a folder that merely holds an executable named adb
    // (say, from an unpacked archive) must not run it. An empty entry or "." is the current
    // directory, so PATH=.:$PATH asks for tools beside the files.
    std::string unset_path;
    const char* path = std::getenv("PATH");
    if (!path) {
        unset_path.resize(confstr(_CS_PATH, nullptr, 0));
        if (!unset_path.empty()) confstr(_CS_PATH, unset_path.data(), unset_path.size());
        unset_path.resize(std::strlen(unset_path.c_str()));
        path = unset_path.c_str();
    }
    std::string_view entries = path;
    while (true) {
        std::size_t colon = entries.find(':');
        std::string_view dir = entries.substr(0, colon);
        std::string candidate(dir.empty() ? std::string_view(".") : dir);
        candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return "";
        entries.remove_prefix(colon + 1);
    }
}

// As much of a file as the kernel reads for a "#!" line.
std::string file_head(const std::string& path) {
    char buffer[256];
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Starts one tool and waits for it with SIGINT and SIGQUIT ignored, as system() does, so
// that Ctrl+C ends the tool and the suite program goes on to its closing pause.
int start_tool(const std::vector<std::string>& args) {
    std::string path = find_program(args[0]);
    if (path.empty()) {
        write_error("'" + args[0] + "' 不是内部或外部命令，也不是可运行的程序\n或批处理文件。");
        return 127;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const terminal_mode mode;
    struct sigaction ignore {
    }, saved_int{}, saved_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int);
    sigaction(SIGQUIT, &ignore, &saved_quit);

    // vfork, not posix_spawn or fork: the child only resets the two signals and starts the
    // tool, and this is measurably the cheapest way to start one.
    const std::string failure = "'" + args[0] + "' 无法启动。";
    const std::string failure_line = failure + "\n";  // the child may only write(2) it
    pid_t pid = vfork();
    if (pid == 0) {
        if (saved_int.sa_handler != SIG_IGN) signal(SIGINT, SIG_DFL);
        if (saved_quit.sa_handler != SIG_IGN) signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);  // ignored by the program, not by its tools
        execv(path.c_str(), argv.data());
        if (::write(STDERR_FILENO, failure_line.data(), failure_line.size()) < 0) _exit(127);
        _exit(127);
    }
    int status = 0;
    pid_t waited = -1;
    if (pid > 0) {
        while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    mode.restore();
    sigaction(SIGINT, &saved_int, nullptr);
    sigaction(SIGQUIT, &saved_quit, nullptr);

    if (pid < 0) {
        write_error(failure);
        return 127;
    }
    if (waited != pid) return 1;  // a status that cannot be read is no success
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int run_one(const std::string& command) {
    using namespace interpreter_syntax;
    classified c = classify(command);
    switch (c.kind) {
    case builtin::echo: write_out(c.echo_text + "\n"); return 0;
    case builtin::pause: pause(); return 0;
    case builtin::cls: clear_screen(); return 0;
    case builtin::none: break;
    }
    std::vector<std::string> args = parse_arguments(command);
    if (args.empty()) return 0;
    return start_tool(args);
}

}  // namespace

void prepare_process() {
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
}

// No shell: the line is split and each command run here; the status is the last command's.
int run_command_line(const std::string& line) {
    std::vector<std::string> commands;
    try {
        commands = interpreter_syntax::split_commands(line);
    } catch (const interpreter_syntax::syntax_error& e) {
        write_error(std::string("命令行无法执行: ") + e.what());
        return 1;
    }
    int status = 0;
    for (const std::string& command : commands) status = run_one(command);
    return status;
}

// The kernel refuses a program start past these (E2BIG) and the tool would not run at all.
bool line_fits(const std::string& line) {
    long total = sysconf(_SC_ARG_MAX);
    if (total <= 0) total = _POSIX_ARG_MAX;
    exec_limits limits{static_cast<std::size_t>(total), static_cast<std::size_t>(total), 0};
#ifdef __linux__
    // MAX_ARG_STRLEN: 32 pages for one argument, its terminating zero included.
    long page = sysconf(_SC_PAGESIZE);
    limits.per_argument =
        std::min(limits.per_argument, static_cast<std::size_t>(page > 0 ? page : 4096) * 32);
#endif
    for (char** e = environ; e && *e; ++e) limits.environment += std::strlen(*e) + 1 + sizeof(char*);
    return fits_exec_limits(line, limits, find_program, file_head);
}

}  // namespace frame::platform
