#include "frame/platform/identity.hpp"

#include <sys/stat.h>

#include "frame/platform/identity_posix.hpp"

namespace frame::platform {

std::string special_file_kind(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    if (S_ISCHR(st.st_mode)) return "字符设备";
    if (S_ISBLK(st.st_mode)) return "块设备";
    if (S_ISFIFO(st.st_mode)) return "命名管道";
    if (S_ISSOCK(st.st_mode)) return "套接字";
    return {};
}

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return identity_from(st);
}

}  // namespace frame::platform
