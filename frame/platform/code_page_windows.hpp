#pragma once

#include <string>
#include <string_view>

// Shared by the Windows halves: narrow text in the ANSI code page to UTF-16 and back.
namespace frame::platform {

std::wstring widened(std::string_view narrow);
std::string narrowed(std::wstring_view wide);

}  // namespace frame::platform
