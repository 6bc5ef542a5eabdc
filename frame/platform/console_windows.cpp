#include "frame/platform/console.hpp"

#include <cstdio>
#include <windows.h>

#include "frame/platform/code_page_windows.hpp"

// Console text on Windows: a console gets UTF-16, a file or a pipe the C runtime's bytes.
namespace frame::platform {

namespace {

// One standard stream. Text for a console is held here until the flush, as the C runtime
// holds a file's, and written in one piece with the runtime's "\r\n" line ends.
struct text_stream {
    HANDLE console = nullptr;  // null for a file or a pipe, which the C runtime writes
    std::string pending;

    explicit text_stream(DWORD which) {
        HANDLE handle = GetStdHandle(which);
        DWORD mode = 0;
        if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) console = handle;
    }

    void flush() {
        if (pending.empty()) return;
        std::wstring wide;
        for (wchar_t c : widened(pending)) {
            if (c == L'\n') wide += L'\r';
            wide += c;
        }
        pending.clear();
        DWORD written = 0;
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }

    // What is left at the end goes out, as the runtime flushes its streams at exit.
    ~text_stream() {
        if (console) flush();
    }
};

text_stream& stream_of(stream to) {
    static text_stream out(STD_OUTPUT_HANDLE), err(STD_ERROR_HANDLE);
    return to == stream::out ? out : err;
}

std::FILE* file_of(stream to) { return to == stream::out ? stdout : stderr; }

}  // namespace

void write_text(stream to, std::string_view text) {
    text_stream& s = stream_of(to);
    if (s.console)
        s.pending.append(text);
    else
        std::fwrite(text.data(), 1, text.size(), file_of(to));
}

void flush_text(stream to) {
    text_stream& s = stream_of(to);
    if (s.console)
        s.flush();
    else
        std::fflush(file_of(to));
}

std::string manual_hint(std::string_view) { return "完整说明: 程序旁的 README.txt"; }

}  // namespace frame::platform
