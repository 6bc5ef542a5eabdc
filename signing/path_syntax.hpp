#pragma once

#include "frame/characters.hpp"
#include "frame/platform/code_page.hpp"
#include "frame/platform/paths.hpp"

namespace signing {

// How a file system reads a path. Windows separates at '\' and '/' and knows drive
// prefixes such as "D:"; elsewhere only '/' separates. char_length keeps the trail byte of
// a double-byte character from being taken for a separator or a quote.
struct path_syntax {
    bool windows;
    frame::char_length_fn char_length;
};

inline path_syntax native_path_syntax() {
    return {frame::platform::path_separator == '\\', frame::platform::char_length};
}

}  // namespace signing
