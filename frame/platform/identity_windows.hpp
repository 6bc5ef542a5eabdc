#pragma once

#include <filesystem>
#include <optional>
#include <windows.h>

#include "frame/platform/identity.hpp"

// Shared by the Windows halves of identity and lock.
namespace frame::platform {

// What the path names, asked through a handle opened only for that (no right to read it is
// needed, nor kept from anyone): its volume's serial number and its file index, and whether
// it is a folder. Empty, with the system's error, when it cannot be opened.
std::optional<file_identity> ask_identity(const std::filesystem::path& path, bool& folder, DWORD& error);

}  // namespace frame::platform
