#include "frame/platform/paths.hpp"

#include <system_error>

// Paths on POSIX are bytes as they are.
namespace frame::platform {

std::filesystem::path file_path(const std::string& narrow) { return narrow; }

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

// Linux names the running program's file, links resolved, in /proc.
std::string program_folder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec || !self.is_absolute() ? std::string() : self.parent_path().string();
}

}  // namespace frame::platform
