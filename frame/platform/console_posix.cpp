#include "frame/platform/console.hpp"

#include <cstdio>

// Console text on POSIX: the C library's streams, bytes as they are.
namespace frame::platform {

namespace {

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

}  // namespace

void write_text(stream to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file_of(to)); }

void flush_text(stream to) { std::fflush(file_of(to)); }

std::string manual_hint(std::string_view program) { return "完整说明: man " + std::string(program); }

}  // namespace frame::platform
