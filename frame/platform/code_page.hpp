#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

// Narrow text as the platform reads it: the ANSI code page on Windows, bytes elsewhere.
namespace frame::platform {

// Length in bytes of the narrow character at the start of text: 2 for a lead byte of the
// ANSI code page and a byte that can follow it on Windows, 1 everywhere else (no UTF-8 byte
// hides an ASCII byte). A lead byte before a byte that cannot be its trail is one character,
// so that it never takes the quote or separator after it.
std::size_t char_length(std::string_view text);

// The system's message for an error, in the narrow code page, without a line break.
std::string error_message(std::error_code code);

}  // namespace frame::platform
