// Times jobs interleaved: for every repetition each case's jobs run once, in turn.
// Input (stdin): lines "case NAME", "cwd FOLDER" (where its jobs run, else where this runs),
// "program ARG\tARG...", "floor ARG\tARG..." (one per tool command line, run one after
// another), "script TEXT" (run with sh -c). Output: one line per
// case and job kind: NAME KIND MEDIAN_MICROSECONDS PEAK_RSS_KIB (largest single process).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <sys/ptrace.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using argv_t = std::vector<std::string>;

struct job {
    std::vector<argv_t> commands;  // run one after another
    std::vector<double> micros;
    long peak_kib = 0;
};

struct bench_case {
    std::string name;
    std::map<std::string, job> jobs;  // program, floor, script
    std::string cwd;
};

argv_t split_tabs(const std::string& text) {
    argv_t out;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

std::vector<char*> c_argv(const argv_t& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void exec_quietly(const std::vector<char*>& argv, const std::string& cwd) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Runs one command with stdin and stdout on /dev/null, started the cheapest way there is.
void run(const argv_t& args, const std::string& cwd) {
    std::vector<char*> argv = c_argv(args);
    pid_t pid = vfork();
    if (pid == 0) exec_quietly(argv, cwd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::cerr << "cannot run " << args[0] << "\n";
        std::exit(1);
    }
}

// Peak resident size of the command's own process in KiB, read when it is about to exit.
// (ru_maxrss would also count the memory of the process that started it.)
long peak_rss_kib(const argv_t& args, const std::string& cwd) {
    std::vector<char*> argv = c_argv(args);
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        exec_quietly(argv, cwd);
    }
    int status = 0;
    waitpid(pid, &status, 0);  // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long kib = 0;
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int signal_number = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            while (std::getline(proc, line))
                if (line.rfind("VmHWM:", 0) == 0) kib = std::atol(line.c_str() + 6);
            signal_number = 0;
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal_number)));
    }
    return kib;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::atoi(argv[1]) : 100;
    std::vector<bench_case> cases;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::size_t blank = line.find(' ');
        std::string kind = line.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (kind == "case") {
            cases.push_back({rest, {}, {}});
        } else if (kind == "cwd") {
            cases.back().cwd = rest;
        } else if (kind == "program" || kind == "floor") {
            cases.back().jobs[kind].commands.push_back(split_tabs(rest));
        } else if (kind == "script") {
            cases.back().jobs[kind].commands.push_back({"sh", "-c", rest});
        }
    }
    for (bench_case& c : cases)
        for (auto& [kind, j] : c.jobs)
            for (const argv_t& command : j.commands)
                j.peak_kib = std::max(j.peak_kib, peak_rss_kib(command, c.cwd));
    for (int r = 0; r < repetitions; ++r) {
        for (bench_case& c : cases) {
            // Rotate which job goes first so none always runs on a warm cache.
            std::vector<job*> order;
            for (auto& [kind, j] : c.jobs) order.push_back(&j);
            std::rotate(order.begin(), order.begin() + r % order.size(), order.end());
            for (job* j : order) {
                auto start = std::chrono::steady_clock::now();
                for (const argv_t& command : j->commands) run(command, c.cwd);
                auto end = std::chrono::steady_clock::now();
                j->micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            }
        }
    }
    for (const bench_case& c : cases)
        for (const auto& [kind, j] : c.jobs)
            std::printf("%s %s %.1f %ld\n", c.name.c_str(), kind.c_str(), median(j.micros), j.peak_kib);
}
