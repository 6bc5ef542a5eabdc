#include "frame/platform/code_page.hpp"

// On POSIX one byte is a character: no UTF-8 byte hides an ASCII byte.
namespace frame::platform {

std::size_t char_length(std::string_view) { return 1; }

std::string error_message(std::error_code code) { return code.message(); }

}  // namespace frame::platform
