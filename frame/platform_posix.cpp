#include "frame/platform.hpp"

#include <cstdio>

// The small platform services on POSIX: the C library's streams and messages, paths as they
// are, one byte a character (no UTF-8 byte hides an ASCII byte).
namespace frame::platform {

namespace {

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

}  // namespace

void write_text(stream to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_of(to));
}

void flush_text(stream to) { std::fflush(file_of(to)); }

std::string error_message(std::error_code code) { return code.message(); }

std::filesystem::path file_path(const std::string& narrow) { return narrow; }

std::size_t char_length(std::string_view) { return 1; }

bool same_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

}  // namespace frame::platform
