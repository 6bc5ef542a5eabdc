// Times jobs interleaved: for every repetition each case's jobs run once, in turn.
// Input (stdin): lines "case NAME", "program ARG\tARG...", "floor ARG\tARG..." (one per tool
// command line, run one after another), "script TEXT" (run with sh -c). Output: one line per
// case and job kind: NAME KIND MEDIAN_MICROSECONDS PEAK_RSS_KIB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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
};

argv_t split_tabs(const std::string& text) {
    argv_t out;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Spawns with stdin and stdout on /dev/null; returns the child's peak resident size in KiB.
long run(const argv_t& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::cerr << "cannot start " << args[0] << "\n";
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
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
            cases.push_back({rest, {}});
        } else if (kind == "program" || kind == "floor") {
            cases.back().jobs[kind].commands.push_back(split_tabs(rest));
        } else if (kind == "script") {
            cases.back().jobs[kind].commands.push_back({"sh", "-c", rest});
        }
    }
    for (int r = 0; r < repetitions; ++r) {
        for (bench_case& c : cases) {
            // Rotate which job goes first so none always runs on a warm cache.
            std::vector<job*> order;
            for (auto& [kind, j] : c.jobs) order.push_back(&j);
            std::rotate(order.begin(), order.begin() + r % order.size(), order.end());
            for (job* j : order) {
                auto start = std::chrono::steady_clock::now();
                for (const argv_t& command : j->commands) j->peak_kib = std::max(j->peak_kib, run(command));
                auto end = std::chrono::steady_clock::now();
                j->micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            }
        }
    }
    for (const bench_case& c : cases)
        for (const auto& [kind, j] : c.jobs)
            std::printf("%s %s %.1f %ld\n", c.name.c_str(), kind.c_str(), median(j.micros), j.peak_kib);
}
