#pragma once

#include <string>

// Shared by the Windows halves of paths and process.
namespace frame::platform {

// The folder of the running program's file, without a trailing separator but a drive's root.
std::wstring module_folder();

}  // namespace frame::platform
