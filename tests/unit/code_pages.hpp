#pragma once

#include <cstddef>
#include <string_view>

// Character widths of the two code pages the suite runs in, shared by the tests.
namespace test_support {

inline std::size_t single_bytes(std::string_view) { return 1; }

// Code page 936: a lead byte 0x81..0xFE takes the next byte with it when that byte can be a
// trail byte (0x40..0x7E, 0x80..0xFE); before any other byte it is a character of its own.
inline std::size_t cp936(std::string_view text) {
    if (text.size() < 2) return 1;
    const auto lead = static_cast<unsigned char>(text[0]);
    const auto trail = static_cast<unsigned char>(text[1]);
    const bool is_lead = lead >= 0x81 && lead <= 0xFE;
    const bool is_trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
    return is_lead && is_trail ? 2 : 1;
}

}  // namespace test_support
