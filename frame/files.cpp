#include "files.hpp"

#include <filesystem>

#include "platform.hpp"

namespace fs = std::filesystem;
using frame::platform::file_path;

namespace frame {

namespace {

// The system's message without the line break that Windows' messages end with.
std::string message_of(std::error_code code) {
    std::string message = code.message();
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Errors that only say the path is not there.
bool says_absent(std::error_code ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
           ec == std::errc::filename_too_long;
}

}  // namespace

file_system_error::file_system_error(std::string_view operation, std::string_view path,
                                     std::error_code code)
    : std::runtime_error("文件系统错误: " + std::string(operation) + " \"" + std::string(path) +
                         "\": " + message_of(code)) {}

bool path_exists(const std::string& path) {
    std::error_code ec;
    bool found = fs::exists(file_path(path), ec);
    if (ec && !says_absent(ec)) throw file_system_error("exists", path, ec);
    return found;
}

void remove_file(const std::string& path) {
    std::error_code ec;
    fs::remove(file_path(path), ec);
    if (ec && !says_absent(ec)) throw file_system_error("remove", path, ec);
}

void create_folder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(file_path(path), ec);
    if (ec) throw file_system_error("create_directories", path, ec);
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(file_path(path), ec);
    if (ec) throw file_system_error("remove_all", path, ec);
}

}  // namespace frame
