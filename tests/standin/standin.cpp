// Stand-in for adb, zipalign and java in the process tests. It writes one marker line with
// the exact argument vector it received, so the captured output shows the tool runs in order.
// zipalign and java also copy their input to their output, as the real tools would write one.
// STANDIN_ADB_STATUS sets adb's status, STANDIN_JAVA_FAIL makes java fail, and
// STANDIN_JAVA_WRITES_NOTHING makes it end with status 0 without writing anything.
// STANDIN_JAVA_BREAKS_OFF makes java fail as an interrupted apksigner does: half a package
// at the output path, the .idsig beside it deleted. STANDIN_JAVA_LEAVES_FOLDER makes it fail
// leaving a folder with a file in it at the output path, which no clean-up can remove as a file.
// STANDIN_ADB_LOOKS_AT holds paths separated by ';': adb says for each whether a file is there.
// java, as java and apksigner do, fails when the jar or a key file it names is not there.
// STANDIN_SAY_PATH makes every tool write the PATH it got after its marker line.
// STANDIN_ADB_SHOWS_PACKAGE makes adb say what the file it installs holds. STANDIN_SILENT
// leaves the marker out.
// STANDIN_FILLS_STDOUT=<tool> makes that tool fill its standard output, a pipe nobody reads
// yet, to the brim after its work (POSIX only): the program then stops at its next write.
// STANDIN_GATE=<folder> holds zipalign, java and adb after their marker until the test lets
// them go: each makes <folder>/<tool>.here, then waits until <folder>/<tool>.go is there (or
// the folder has gone with the test that made it).
// Only the C library's narrow file functions: on Windows they take the ANSI code page's bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>  // with std::chrono's durations; <chrono> itself holds a µ that code page 936 lacks
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "frame/platform/code_page.hpp"
#include "frame/platform/paths.hpp"
#include "frame/quoting.hpp"

namespace {

// Through stdio in text mode, so that line ends are the platform's, as the programs' are.
void say(const std::string& text, std::FILE* stream = stdout) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Character by character: a code page 936 trail byte 0x5C or 0x5D is not \ or ].
std::string marker(const std::string& name, const std::vector<std::string>& args) {
    std::string line = "<" + name + ">";
    for (const std::string& a : args) {
        line += " [";
        frame::for_each_char(a, frame::platform::char_length, [&](std::size_t, std::string_view c) {
            if (c == "\\" || c == "]") line += '\\';
            line += c;
        });
        line += ']';
    }
    return line + "\n";
}

// The name it was started by: "adb" for /x/adb, and for C:\x\ADB.exe under Windows.
std::string tool_name(std::string path) {
    std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    for (char& c : path)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0) path.resize(path.size() - 4);
    return path;
}

int env_status(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

bool exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

bool copy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[65536];
    std::size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}

// Waits for the test's file, not for a time: a run is held at that tool for as long as the
// test needs, whatever the machine's speed.
void pass_gate(const std::string& tool) {
    const char* gate = std::getenv("STANDIN_GATE");
    if (!gate) return;
    const std::string at = std::string(gate) + frame::platform::path_separator + tool;
    std::FILE* here = std::fopen((at + ".here").c_str(), "wb");
    if (!here) return;
    std::fclose(here);
    // A test that failed and removed its folder leaves no tool waiting for ever.
    while (!exists(at + ".go") && exists(at + ".here"))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Writes without blocking until the pipe takes no more, then blocks again as before.
void fill_stdout() {
#ifndef _WIN32
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    const std::string dots(4096, '.');
    while (write(STDOUT_FILENO, dots.data(), dots.size()) > 0) {
    }
    fcntl(STDOUT_FILENO, F_SETFL, flags);
#endif
}

std::string content(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "nothing";
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

int zipalign(const std::vector<std::string>& args) {
    if (args.size() < 2) return 2;
    const std::string& in = args[args.size() - 2];
    const std::string& out = args.back();
    if (exists(out)) {
        say("Output file '" + out + "' exists\n", stderr);
        return 1;
    }
    if (!copy(in, out)) {
        say("Unable to open '" + in + "' as zip archive\n", stderr);
        return 1;
    }
    return 0;
}

// The value after the option, or empty text.
std::string option_value(const std::vector<std::string>& args, const std::string& option) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option) return args[i + 1];
    return {};
}

int java(const std::vector<std::string>& args) {
    const std::string jar = option_value(args, "-jar");
    if (!exists(jar)) {
        say("Error: Unable to access jarfile " + jar + "\n", stderr);
        return 1;
    }
    for (const std::string& file : {option_value(args, "--key"), option_value(args, "--cert")}) {
        if (!exists(file)) {
            say("apksigner: cannot read " + file + "\n", stderr);
            return 1;
        }
    }
    if (env_status("STANDIN_JAVA_FAIL")) return 1;
    if (env_status("STANDIN_JAVA_WRITES_NOTHING")) return 0;
    const std::string out = option_value(args, "--out");
    if (env_status("STANDIN_JAVA_BREAKS_OFF")) {
        std::remove((out + ".idsig").c_str());
        if (std::FILE* f = std::fopen(out.c_str(), "wb")) {
            std::fputs("half a pack", f);
            std::fclose(f);
        }
        say("apksigner: interrupted\n", stderr);
        return 130;
    }
    if (env_status("STANDIN_JAVA_LEAVES_FOLDER")) {
        std::error_code ec;
        std::filesystem::create_directory(frame::platform::file_path(out), ec);
        if (std::FILE* f = std::fopen((out + frame::platform::path_separator + "part").c_str(), "wb"))
            std::fclose(f);
        return 1;
    }
    // apksigner signs in place when the output is its input.
    std::error_code same_ec;
    const bool in_place = !out.empty() && !args.empty() &&
                          std::filesystem::equivalent(frame::platform::file_path(args.back()),
                                                      frame::platform::file_path(out), same_ec);
    if (out.empty() || args.empty() || (!in_place && !copy(args.back(), out))) {
        say("apksigner: cannot sign\n", stderr);
        return 1;
    }
    if (std::FILE* idsig = std::fopen((out + ".idsig").c_str(), "wb")) {
        std::fputs("v4", idsig);
        std::fclose(idsig);
    }
    return 0;
}

int adb(const std::vector<std::string>& args) {
    if (std::getenv("STANDIN_ADB_SHOWS_PACKAGE") && !args.empty()) {
        say("adb installs: " + content(args.back()) + "\n");
    }
    if (const char* looks_at = std::getenv("STANDIN_ADB_LOOKS_AT")) {
        const std::string paths = looks_at;
        for (std::size_t start = 0; start < paths.size();) {
            std::size_t end = paths.find(';', start);
            if (end == std::string::npos) end = paths.size();
            const std::string path = paths.substr(start, end - start);
            say("adb finds " + std::string(exists(path) ? "" : "no ") + path + "\n");
            start = end + 1;
        }
    }
    if (std::getenv("STANDIN_ADB_READ_LINE")) {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        say("adb read: " + line + "\n");
    }
    return env_status("STANDIN_ADB_STATUS");
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = tool_name(argc > 0 ? argv[0] : "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!std::getenv("STANDIN_SILENT")) say(marker(name, args));
    if (std::getenv("STANDIN_SAY_PATH")) {
        const char* path = std::getenv("PATH");
        say("PATH=" + std::string(path ? path : "") + "\n");
    }
    if (name == "zipalign" || name == "java" || name == "adb") pass_gate(name);
    if (name == "zipalign" || name == "java") {
        const int status = name == "zipalign" ? zipalign(args) : java(args);
        const char* fills = std::getenv("STANDIN_FILLS_STDOUT");
        if (fills && name == fills) fill_stdout();
        return status;
    }
    if (name == "adb") return adb(args);
    return 0;
}
