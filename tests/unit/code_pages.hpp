#pragma once

#include <cstddef>

// Character widths of the two code pages the suite runs in, shared by the tests.
namespace test_support {

inline std::size_t single_bytes(unsigned char) { return 1; }

// Code page 936: a lead byte 0x81..0xFE takes the next byte with it.
inline std::size_t cp936(unsigned char b) { return (b >= 0x81 && b <= 0xFE) ? 2 : 1; }

}  // namespace test_support
