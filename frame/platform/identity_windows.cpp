#include "frame/platform/identity.hpp"

#include "frame/platform/code_page.hpp"
#include "frame/platform/identity_windows.hpp"

namespace frame::platform {

std::optional<file_identity> ask_identity(const std::filesystem::path& path, bool& folder, DWORD& error) {
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return file_identity{info.dwVolumeSerialNumber,
                         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// As the system reads a name: the part before the first dot or colon, trailing blanks dropped,
// in any folder. A path in the device namespace (\\.\pipe\x) is a device whatever its name.
std::string special_file_kind(const std::string& path) {
    if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return "设备";
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i += char_length(std::string_view(path).substr(i)))
        if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) start = i + 1;
    std::string name = path.substr(start, path.find_first_of(".:", start) - start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool numbered = name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
                          name[3] >= '1' && name[3] <= '9';
    if (numbered || name == "NUL" || name == "CON" || name == "PRN" || name == "AUX") return "设备名";
    return {};
}

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
    bool folder = false;
    DWORD error = 0;
    return ask_identity(path, folder, error);
}

}  // namespace frame::platform
