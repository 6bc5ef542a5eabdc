// Stand-in for adb, zipalign and java in the process tests. It writes one marker line with
// the exact argument vector it received, so the captured output shows the tool runs in order.
// zipalign and java also copy their input to their output, as the real tools would write one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void say(const std::string& text, int fd = STDOUT_FILENO) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string marker(const std::string& name, const std::vector<std::string>& args) {
    std::string line = "<" + name + ">";
    for (const std::string& a : args) {
        line += " [";
        for (char c : a) {
            if (c == '\\' || c == ']') line += '\\';
            line += c;
        }
        line += ']';
    }
    return line + "\n";
}

int env_status(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}

bool copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, ec) && !ec;
}

int zipalign(const std::vector<std::string>& args) {
    if (args.size() < 2) return 2;
    const std::string& in = args[args.size() - 2];
    const std::string& out = args.back();
    if (fs::exists(out)) {
        say("Output file '" + out + "' exists\n", STDERR_FILENO);
        return 1;
    }
    if (!copy(in, out)) {
        say("Unable to open '" + in + "' as zip archive\n", STDERR_FILENO);
        return 1;
    }
    return 0;
}

int java(const std::vector<std::string>& args) {
    if (env_status("STANDIN_JAVA_FAIL")) return 1;
    std::string out;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--out") out = args[i + 1];
    if (out.empty() || args.empty() || !copy(args.back(), out)) {
        say("apksigner: cannot sign\n", STDERR_FILENO);
        return 1;
    }
    std::ofstream(out + ".idsig") << "v4";
    return 0;
}

int adb(const std::vector<std::string>&) {
    if (std::getenv("STANDIN_ADB_READ_LINE")) {
        std::string line;
        std::getline(std::cin, line);
        say("adb read: " + line + "\n");
    }
    return env_status("STANDIN_ADB_STATUS");
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = fs::path(argv[0]).filename().string();
    std::vector<std::string> args(argv + 1, argv + argc);
    say(marker(name, args));
    if (name == "zipalign") return zipalign(args);
    if (name == "java") return java(args);
    if (name == "adb") return adb(args);
    return 0;
}
